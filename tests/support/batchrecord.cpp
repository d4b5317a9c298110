/*
 * Builds the record by assigning field after field; what it leaves unset, such as the revision,
 * keeps the default of the record type.
 */
#include "tests/support/batchrecord.h"

namespace testsupport {

archive::TBatchRecord FinishedBatch() {
    archive::TBatchRecord r;
    r.id = 1;
    r.start = {1797318000000, 60};
    // 125000 ms after the start, so the batch lasts 2 min 5 s.
    r.end = archive::TWallTime{1797318125000, 60};
    r.batchClass = 2;
    r.codes = "2 0";
    r.order = "4711";
    r.recipe = "R12";
    r.state = "ok";
    r.volume = "2.5";
    r.level = 70;
    r.time1 = 6;
    r.time2 = 15;
    r.range = 100;
    r.results = {archive::TResult{"65°/6s", 65, 6, true}, archive::TResult{"72°/21s", 72, 21, true},
                 archive::TResult{"81°/15s", 81, 15, true}};
    r.outcome = archive::Outcome::Discharged;
    r.steps = {{200, 10}, {400, 12}, {1050, 20}};
    r.ticks = {{0, 0.0F}, {50, 9.5F}, {100, 10.25F}, {150, 11.0F}, {200, 12.1F}, {1235, 0.1F}};
    return r;
}

}  // namespace testsupport
