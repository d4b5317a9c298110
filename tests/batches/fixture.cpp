/*
 * Builds batch records by hand, saves them in an archive and runs the commands on it inside the
 * test process. The records start as copies of one finished batch, so a change to that batch
 * reaches the figures the tests expect. MakeFixtureArchive fills the archive that Run later names
 * with --archive, and Add puts further records into it. Run parses the words at a fixed time and
 * hands back the exit code and both streams as text.
 */
#include "tests/batches/fixture.h"

#include "archive/store.h"
#include "tests/support/batchrecord.h"

#include <array>
#include <optional>
#include <sstream>

namespace batchtests {

namespace {

using archive::Outcome;
using archive::TResult;
using archive::TWallTime;

constexpr int kCet = 60;

TWallTime At(int64_t utcSeconds) { return {utcSeconds * 1000, kCet}; }

}  // namespace

std::vector<archive::TBatchRecord> FixtureRecords() {
    const archive::TBatchRecord first = testsupport::FinishedBatch();

    archive::TBatchRecord second = first;
    second.id = 2;
    second.start = At(1797341400);  // 2026-12-15T14:30:00+01:00
    second.end = At(1797341470);
    second.batchClass = 1;
    second.codes = "1 128 0";
    second.recipe = "R7";
    // The comma and the quotes make a CSV writer quote this field and double the quotes inside it.
    second.state = "wet, \"very\"";
    second.volume = "";
    second.level = 50;
    second.results = {TResult{"55°/6s", 55, 6, true}, std::nullopt, std::nullopt};
    second.outcome = Outcome::MixerOff;
    second.steps = {};
    second.ticks = {};

    archive::TBatchRecord third = first;
    third.id = 3;
    third.start = At(1797408900);  // 2026-12-16T09:15:00+01:00
    third.end = At(1797409050);
    third.order = "4712";
    third.results = {TResult{"61°/6s", 61, 6, true}, TResult{"68°/30s", 68, 30, false},
                     TResult{"77°/17s", 77, 17, true}};

    archive::TBatchRecord fourth = third;
    fourth.id = 4;
    fourth.start = At(1797422400);  // 2026-12-16T13:00:00+01:00
    fourth.end = std::nullopt;
    fourth.results = {};
    fourth.outcome = Outcome::Running;
    return {first, second, third, fourth};
}

std::vector<archive::TBatchRecord> AboveRecords() {
    struct Row {
        const char* order;
        std::array<std::optional<int32_t>, 3> values;
    };
    const Row rows[] = {{"first", {75, 68, 66}},
                        {"middle", {61, 72, 70}},
                        {"two-taken", {74, 69, std::nullopt}},
                        {"none", {60, 65, 70}}};
    std::vector<archive::TBatchRecord> out;
    for (const Row& row : rows) {
        archive::TBatchRecord r = FixtureRecords()[0];
        // The number of records so far is the index: ids 5 to 8 follow the fixture's 1 to 4, and
        // the starts run from 1797490800 to 1797492600.
        r.id = 5 + int64_t(out.size());
        r.start = At(1797490800 + 600 * int64_t(out.size()));  // 2026-12-17T08:00:00+01:00, then every 10 min
        r.end = At(r.start.utcMs / 1000 + 120);
        r.order = row.order;
        for (size_t w = 0; w < 3; ++w) {
            // The copied batch brings results of its own; without this, two-taken would keep a T3.
            r.results[w] = std::nullopt;
            if (row.values[w])
                r.results[w] =
                    TResult{std::to_string(*row.values[w]) + "°/6s", *row.values[w], uint32_t(6 + 10 * w), true};
        }
        out.push_back(r);
    }
    return out;
}

void MakeFixtureArchive(const std::filesystem::path& path) {
    auto store = archive::TStore::OpenForWriting(path);
    for (const archive::TBatchRecord& r : FixtureRecords()) store->Save(r);
}

void FixtureArchive::Add(const archive::TBatchRecord& record) const {
    archive::TStore::OpenForWriting(path_)->Save(record);
}

TRun FixtureArchive::Run(const batches::TRun& verb, std::vector<std::string> words) const {
    words.insert(words.end(), {"--archive", path_.string()});
    std::ostringstream out, err;
    // Parsing happens inside Guarded, so a malformed option comes back as code and error text just
    // as a fault of the command does.
    const int code = batches::Guarded(err, [&] {
        return verb.run(batches::ParseArgs(batches::FindVerb(verb.verb)->command, words, kNowUtcMs), out, err);
    });
    return {code, out.str(), err.str()};
}

}  // namespace batchtests
