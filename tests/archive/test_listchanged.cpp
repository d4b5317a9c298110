// A reader that follows the archive: the batches added or changed since it
// last looked, new ones and records changed after their end alike.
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

TEST(ListChanged, TheBatchesSavedOrMarkedAfterAChangeThatTheFilterSelects) {
    testsupport::TempDir dir;
    auto writer = archive::TStore::OpenForWriting(dir / "batches.db");
    // Id 3 started before 2 (a clock set back): by start, as List has them.
    for (const TBatchRecord& r : {Batch(1, "R1", 1000), Batch(2, "R2", 3000), Batch(3, "R1", 2000)}) writer->Save(r);
    auto reader = archive::TStore::OpenForReading(dir / "batches.db");
    const int64_t seen = reader->LastChange();
    EXPECT_EQ(Ids(reader->ListChanged({}, 0)), Ids(reader->List({})));
    EXPECT_EQ(Ids(reader->ListChanged({}, seen - 2)), (std::vector<int64_t>{3, 2}));
    archive::TFilter r1;
    r1.recipe = "R1";
    EXPECT_EQ(Ids(reader->ListChanged(r1, seen - 2)), (std::vector<int64_t>{3}));
    archive::TFilter late;
    late.sinceUtcMs = 2500;
    EXPECT_EQ(Ids(reader->ListChanged(late, 0)), (std::vector<int64_t>{2}));
    EXPECT_TRUE(reader->ListChanged({}, seen).empty());

    // What the instrument saves later, the open reader sees: a new batch, and
    // an ended one whose record changed (a result taken after its end).
    TBatchRecord first = Batch(1, "R1", 1000);
    first.outcome = archive::Outcome::Discharged;
    first.results[archive::T3] = archive::TResult{"50°/90s", 50, 90, true};
    first.revision = 2;
    writer->Save(first);
    writer->Save(Batch(4, "R1", 4000));
    EXPECT_EQ(Ids(reader->ListChanged(r1, seen)), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(reader->ListChanged(r1, seen)[0], first);
    const int64_t later = reader->LastChange();
    EXPECT_TRUE(reader->ListChanged({}, later).empty());
    // Batches left running, marked interrupted at the next start, change too.
    writer.reset();
    archive::TStore::OpenForWriting(dir / "batches.db")->MarkInterrupted();
    const std::vector<TBatchRecord> marked = reader->ListChanged({}, later);
    EXPECT_EQ(Ids(marked), (std::vector<int64_t>{3, 2, 4}));
    for (const TBatchRecord& r : marked) EXPECT_EQ(r.outcome, archive::Outcome::Interrupted) << r.id;
}

}  // namespace
