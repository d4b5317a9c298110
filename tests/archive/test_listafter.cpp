// A reader that follows the archive: the batches it has not seen yet.
#include "archive/store.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

using archive::TBatchRecord;

TBatchRecord Batch(int64_t id, std::string recipe, int64_t startMs) {
    TBatchRecord r;
    r.id = id;
    r.start = {startMs, 60};
    r.recipe = std::move(recipe);
    return r;
}

std::vector<int64_t> Ids(const std::vector<TBatchRecord>& records) {
    std::vector<int64_t> ids;
    for (const TBatchRecord& r : records) ids.push_back(r.id);
    return ids;
}

TEST(ListAfter, TheBatchesAboveAnIdThatTheFilterSelects) {
    testsupport::TempDir dir;
    auto writer = archive::TStore::OpenForWriting(dir / "batches.db");
    // Id 3 started before 2 (a clock set back): by start, as List has them.
    for (const TBatchRecord& r : {Batch(1, "R1", 1000), Batch(2, "R2", 3000), Batch(3, "R1", 2000)}) writer->Save(r);
    auto reader = archive::TStore::OpenForReading(dir / "batches.db");
    EXPECT_EQ(Ids(reader->ListAfter({}, 0)), Ids(reader->List({})));
    EXPECT_EQ(Ids(reader->ListAfter({}, 1)), (std::vector<int64_t>{3, 2}));
    archive::TFilter r1;
    r1.recipe = "R1";
    EXPECT_EQ(Ids(reader->ListAfter(r1, 1)), (std::vector<int64_t>{3}));
    archive::TFilter late;
    late.sinceUtcMs = 2500;
    EXPECT_EQ(Ids(reader->ListAfter(late, 0)), (std::vector<int64_t>{2}));
    EXPECT_TRUE(reader->ListAfter({}, 3).empty());
    // What the instrument saves later, the open reader sees.
    writer->Save(Batch(4, "R1", 4000));
    EXPECT_EQ(Ids(reader->ListAfter(r1, 3)), (std::vector<int64_t>{4}));
}

}  // namespace
