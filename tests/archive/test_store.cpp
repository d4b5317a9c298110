/*
 * Checks the batch archive through its calls and, where records can't show enough, through raw SQL
 * on the store's own connection. Each test starts from a new database file, saves built records
 * and compares what List, Batch and LastId give back. Retention is tested by age and by size, and
 * also by what it does to the log and the free pages. The last tests end batches left running and
 * read through a second connection while a thread saves.
 */
#include "archive/store.h"
#include "records.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace archive;
using namespace archivetest;

namespace {

class Store : public ::testing::Test {
protected:
    // The order of these members matters: file is built from dir and store from file, and
    // destruction runs the other way, so the database is closed first.
    testsupport::TempDir dir;
    std::filesystem::path file = dir / "batches.db";
    std::unique_ptr<TStore> store = TStore::OpenForWriting(file);

    // The ids stay in the order List gives them, so a comparison checks the order as well as the
    // selection.
    std::vector<int64_t> Ids(const TFilter& filter = {}) {
        std::vector<int64_t> ids;
        for (const TBatchRecord& r : store->List(filter)) ids.push_back(r.id);
        return ids;
    }
    // Counts the table's rows directly: List returns no curves, so one left behind by a removed or
    // replaced batch would not show there.
    int64_t Curves() {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(store->Handle(), "SELECT count(*) FROM curves", -1, &s, nullptr);
        sqlite3_step(s);
        const int64_t n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return n;
    }
};

TEST_F(Store, RecordsComeBackAsSaved) {
    const TBatchRecord full = FullRecord(7, kNowMs);
    const TBatchRecord bare = BareRecord(8, kNowMs + 1000);
    store->Save(full);
    store->Save(bare);
    EXPECT_EQ(store->Batch(7, true), full);
    EXPECT_EQ(store->Batch(8, true), bare);
    TBatchRecord withoutCurve = full;
    withoutCurve.steps.clear();
    withoutCurve.ticks.clear();
    EXPECT_EQ(store->Batch(7, false), withoutCurve);
    EXPECT_EQ(store->Batch(9, true), std::nullopt);
    // And through a reader of its own.
    EXPECT_EQ(TStore::OpenForReading(file)->Batch(7, true), full);
}

TEST_F(Store, SavingAnIdAgainReplacesItsResultsAndCurve) {
    store->Save(FullRecord(3, kNowMs, 80));
    // The second save has a shorter curve, no T2 and no end. Anything left over from the first
    // save would make the comparison of whole records fail.
    const TBatchRecord again = FullRecord(3, kNowMs, 5);
    TBatchRecord fewer = again;
    fewer.results[T2].reset();
    fewer.end.reset();
    fewer.outcome = Outcome::Running;
    store->Save(fewer);
    EXPECT_EQ(store->Batch(3, true), fewer);
    EXPECT_EQ(Ids(), std::vector<int64_t>{3});
    EXPECT_EQ(Curves(), 1);
}

TEST_F(Store, ListSelectsByStartRecipeAndOrder) {
    // Saved out of start order: the list comes by start.
    const std::vector<std::tuple<int64_t, int64_t, const char*, const char*>> batches = {
        {1, kNowMs - 2 * kDayMs, "R1", "100"}, {3, kNowMs - kDayMs, "R2", "100"},
        {2, kNowMs - kDayMs - 1, "R1", "200"}, {4, kNowMs, "R1", "100"},
        {5, kNowMs + 1, "R10", "1000"},
    };
    for (const auto& [id, start, recipe, order] : batches) {
        TBatchRecord r = FullRecord(id, start, 3);
        r.recipe = recipe;
        r.order = order;
        store->Save(r);
    }
    const auto filter = [](std::optional<int64_t> since, std::optional<int64_t> until,
                           std::optional<std::string> recipe = {}, std::optional<std::string> order = {}) {
        TFilter f;
        f.sinceUtcMs = since;
        f.untilUtcMs = until;
        f.recipe = recipe;
        f.order = order;
        return f;
    };
    struct Case {
        const char* name;
        TFilter filter;
        std::vector<int64_t> ids;
    };
    // Batch 3 starts exactly one day before kNowMs and batch 2 a millisecond earlier, so a since
    // of one day back takes 3 and leaves 2. With all four conditions the time range holds 2 to 5,
    // R1 leaves 2 and 4 of them, and order 100 leaves 4. R10 and 1000 would turn up if recipe or
    // order matched by prefix.
    const std::vector<Case> cases = {
        {"everything", {}, {1, 2, 3, 4, 5}},
        {"since is inclusive", filter(kNowMs - kDayMs, {}), {3, 4, 5}},
        {"until is exclusive", filter({}, kNowMs), {1, 2, 3}},
        {"one day", filter(kNowMs - kDayMs - 1, kNowMs), {2, 3}},
        {"a recipe, exactly", filter({}, {}, "R1"), {1, 2, 4}},
        {"an order, exactly", filter({}, {}, {}, "100"), {1, 3, 4}},
        {"all four", filter(kNowMs - kDayMs - 1, kNowMs + 2, "R1", "100"), {4}},
        {"nothing", filter({}, {}, "R"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Ids(c.filter), c.ids) << c.name;
    for (const TBatchRecord& r : store->List({})) EXPECT_TRUE(r.steps.empty() && r.ticks.empty()) << r.id;
    EXPECT_EQ(store->List(filter({}, {}, {}, "100"))[0], store->Batch(1, false));
}

TEST_F(Store, LastIdNeverGoesBack) {
    EXPECT_EQ(store->LastId(), 0);
    // The limits given to RetainAll are the present time, the days to keep and the bytes to keep.
    // At 1 << 40 bytes size plays no part, so only age decides.
    store->Save(FullRecord(1, kNowMs - 10 * kDayMs));
    store->Save(FullRecord(2, kNowMs - 9 * kDayMs));
    store->Save(BareRecord(3, kNowMs));
    EXPECT_EQ(store->LastId(), 3);
    // The newest-but-one and everything before it go; then the newest too.
    EXPECT_EQ(RetainAll(*store, {kNowMs, 1, int64_t{1} << 40}).removed, 2);
    EXPECT_EQ(Ids(), std::vector<int64_t>{3});
    // Saved again as an ended batch of five days ago, id 3 can now be removed.
    TBatchRecord ended = FullRecord(3, kNowMs - 5 * kDayMs);
    store->Save(ended);
    EXPECT_EQ(RetainAll(*store, {kNowMs, 1, int64_t{1} << 40}).removed, 1);
    EXPECT_EQ(Ids(), std::vector<int64_t>{});
    // The list is empty, yet the last id is still 3, so it can't come from the batches that
    // remain. It must also outlast closing, or an id could be used twice.
    EXPECT_EQ(store->LastId(), 3);
    store.reset();
    EXPECT_EQ(TStore::OpenForWriting(file)->LastId(), 3);
    EXPECT_EQ(TStore::OpenForReading(file)->LastId(), 3);
}

TEST_F(Store, RetainByDaysKeepsTheDayItselfAndRunningBatches) {
    const int64_t cutoff = kNowMs - 30 * kDayMs;
    // Batch 1 is a day past the cutoff and batch 3 a millisecond, so both go. Batch 4 starts
    // exactly at the cutoff and stays; batch 2 is older but has not ended.
    store->Save(FullRecord(1, cutoff - kDayMs));
    store->Save(BareRecord(2, cutoff - kDayMs + 1));  // still running
    store->Save(FullRecord(3, cutoff - 1));
    store->Save(FullRecord(4, cutoff));
    store->Save(FullRecord(5, kNowMs));
    EXPECT_EQ(RetainAll(*store, {kNowMs, 30, int64_t{1} << 40}).removed, 2);
    EXPECT_EQ(Ids(), (std::vector<int64_t>{2, 4, 5}));
    EXPECT_EQ(Curves(), 3);
    EXPECT_EQ(RetainAll(*store, {kNowMs, 30, int64_t{1} << 40}).removed, 0);
}

TEST_F(Store, RetainByBytesRemovesTheOldestFirst) {
    store->Save(BareRecord(1, kNowMs - 100 * kDayMs));  // running, the oldest
    // Start times rise with the id: batch 2 is 98 days old, batch 60 is 40. All are well within
    // 3650 days, so only the byte bound can remove them.
    for (int id = 2; id <= 60; ++id) store->Save(FullRecord(id, kNowMs - (100 - id) * kDayMs, 600));
    const int64_t full = store->DataBytes();
    const int64_t bound = full / 2;
    const int removed = RetainAll(*store, {kNowMs, 3650, bound}).removed;
    EXPECT_GT(removed, 0);
    EXPECT_LE(store->DataBytes(), bound);
    // The running batch 1 is passed over although it is the oldest; the others go from id 2
    // upwards. With 20 removed, for example, 1 and 22 to 60 remain.
    std::vector<int64_t> kept = {1};
    for (int id = 2 + removed; id <= 60; ++id) kept.push_back(id);
    EXPECT_EQ(Ids(), kept);
    EXPECT_EQ(Curves(), int64_t(kept.size()));
    // Even a bound of 0 leaves the running batch, and retention still comes to an end.
    EXPECT_EQ(RetainAll(*store, {kNowMs, 3650, 0}).removed, int(kept.size()) - 1);
    EXPECT_EQ(Ids(), std::vector<int64_t>{1});
    EXPECT_EQ(store->Batch(1, true), BareRecord(1, kNowMs - 100 * kDayMs));
}

// A retention that fails says why, as SQLite gave the cause (never what a
// rollback after it said), and the archive takes saves as before.
TEST_F(Store, ARetentionThatFailsSaysWhy) {
    store->Save(FullRecord(1, kNowMs - 800 * kDayMs));
    // The trigger makes SQLite abort a delete from batches with a known text. Batch 1 is 800 days
    // old against a limit of 730, so retention has to try one.
    ASSERT_EQ(sqlite3_exec(store->Handle(),
                           "CREATE TRIGGER held BEFORE DELETE ON batches BEGIN SELECT RAISE(ABORT, 'held here'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    try {
        RetainAll(*store, {kNowMs, 730, int64_t{1} << 40});
        ADD_FAILURE() << "retained";
    } catch (const TArchiveError& e) {
        EXPECT_EQ(std::string(e.what()), "archive " + file.string() + ": remove old batches: held here");
    }
    // A transaction left open or a removal half done would show here: batch 1 must still have both
    // its row and its curve.
    store->Save(FullRecord(2, kNowMs));
    EXPECT_EQ(Ids(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(Curves(), 2);
}

// Batches of two minutes, saved without waiting for the disk.
void FillQuickly(TStore& store, int64_t batches, int64_t startUtcMs) {
    sqlite3_exec(store.Handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    for (int64_t id = 1; id <= batches; ++id) store.Save(FullRecord(id, startUtcMs + id, 600));
    // Moves the log's content into the database file and empties the log, so file sizes taken
    // afterwards cover the whole archive.
    sqlite3_exec(store.Handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

// A writing connection only appends: its page cache holds a save's pages,
// however large the archive and though the check at opening reads it all.
TEST_F(Store, AWriterKeepsTheCacheOfASaveWhateverTheArchivesSize) {
    FillQuickly(*store, 400, kNowMs);
    store.reset();
    // The file must be far larger than the 512 KiB allowed below, or a cache holding all of it
    // would pass.
    ASSERT_GT(std::filesystem::file_size(file), uintmax_t{4} << 20);
    store = TStore::OpenForWriting(file, nullptr, true);
    store->Save(FullRecord(401, kNowMs + 401, 600));
    int used = 0, highest = 0;
    ASSERT_EQ(sqlite3_db_status(store->Handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0), SQLITE_OK);
    EXPECT_LT(used, 512 << 10);
    EXPECT_EQ(store->Batch(401, true), FullRecord(401, kNowMs + 401, 600));
}

// However many batches go, the write-ahead log holds about one step of
// them: each step gives its pages back and is checkpointed.
TEST_F(Store, RetentionKeepsTheWriteAheadLogSmall) {
    constexpr int kBatches = 2000;
    FillQuickly(*store, kBatches, kNowMs - 800 * kDayMs);
    const auto size = std::filesystem::file_size(file);
    const std::filesystem::path wal = file.string() + "-wal";
    int removed = 0;
    uintmax_t walMost = 0;
    // The body runs only for steps that report more, so the final step's removals are not added. A
    // sum of 2000 therefore shows that the final step had nothing left to remove.
    for (TRetained step; (step = store->RetainStep({kNowMs, 730, int64_t{1} << 40})).more;) {
        removed += step.removed;
        walMost = std::max(walMost, std::filesystem::file_size(wal));
        EXPECT_EQ(QueryNumber(*store, "PRAGMA freelist_count"), 0);
    }
    EXPECT_EQ(removed, kBatches);
    EXPECT_LT(walMost, size / 4) << size;
    EXPECT_LT(std::filesystem::file_size(file), size / 10);
}

// Pages freed and not given back (a stop came between) are given back at
// the next retention, also when it removes nothing.
TEST_F(Store, FreePagesAStopLeftAreGivenBack) {
    FillQuickly(*store, 300, kNowMs);
    const int64_t pages = QueryNumber(*store, "PRAGMA page_count");
    ASSERT_EQ(sqlite3_exec(store->Handle(), "DELETE FROM curves WHERE batch_id <= 250", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A delete only puts the pages on the free list; the file keeps its length until they are
    // given back.
    EXPECT_EQ(QueryNumber(*store, "PRAGMA page_count"), pages);
    EXPECT_EQ(RetainAll(*store, {kNowMs, 730, int64_t{1} << 40}).removed, 0);
    const int64_t now = QueryNumber(*store, "PRAGMA page_count");
    EXPECT_LT(now, pages / 2);
    EXPECT_LE(QueryNumber(*store, "PRAGMA freelist_count") * 4, now);

    // A file made without incremental vacuum (by another tool) keeps them,
    // and retention still comes to its end.
    ASSERT_EQ(sqlite3_exec(store->Handle(), "PRAGMA auto_vacuum = NONE; VACUUM; DELETE FROM curves", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const int64_t free = QueryNumber(*store, "PRAGMA freelist_count");
    // More than a quarter of the pages are free, yet without auto-vacuum an incremental vacuum
    // can't release them. Retention must not go on until the list shrinks.
    ASSERT_GT(free * 4, QueryNumber(*store, "PRAGMA page_count"));
    EXPECT_EQ(RetainAll(*store, {kNowMs, 730, int64_t{1} << 40}).removed, 0);
    EXPECT_EQ(QueryNumber(*store, "PRAGMA freelist_count"), free);
}

TEST_F(Store, InterruptedBatchesEndAtTheirLastTick) {
    TBatchRecord cut = FullRecord(1, kNowMs, 10);
    cut.end.reset();
    cut.outcome = Outcome::Running;
    cut.results[T2].reset();
    store->Save(cut);
    store->Save(BareRecord(2, kNowMs + kDayMs));  // no tick yet
    const TBatchRecord done = FullRecord(3, kNowMs + 2 * kDayMs);
    store->Save(done);
    EXPECT_EQ(store->MarkInterrupted(), 2);
    TBatchRecord expected = cut;
    expected.outcome = Outcome::Interrupted;
    // The end is the start plus the last tick's milliseconds, at the start's own zone offset.
    // Batch 2 has no tick, so it ends where it started.
    expected.end = TWallTime{kNowMs + cut.ticks.back().ms, cut.start.offsetMinutes};
    EXPECT_EQ(store->Batch(1, true), expected);
    const auto empty = store->Batch(2, false);
    EXPECT_EQ(empty->outcome, Outcome::Interrupted);
    EXPECT_EQ(empty->end, empty->start);
    EXPECT_EQ(store->Batch(3, true), done);
    EXPECT_EQ(store->MarkInterrupted(), 0);
}

// A batch as the writer saves it while it runs (its curve so far; SAVES
// counts the saves, kept in its codes) and at its end.
TBatchRecord Running(int64_t id, int saves) {
    TBatchRecord r = FullRecord(id, kNowMs + id * 1000, saves);
    // With the save's number in the row, a reader can rebuild the exact record that save wrote,
    // curve included.
    r.codes = std::to_string(saves);
    r.end.reset();
    r.results[T2].reset();
    r.outcome = Outcome::Running;
    return r;
}
// The size passed here is 61 to 90 for ids 1 to 30, which no running save uses: those go from 1 to
// 20.
TBatchRecord Ended(int64_t id) { return FullRecord(id, kNowMs + id * 1000, 60 + int(id)); }

// A reader of its own connection, while the writer saves, sees each batch
// whole as one of its saves: never the row of one save with the curve of
// another.
TEST_F(Store, AReaderSeesWholeRecordsOnly) {
    constexpr int64_t kBatches = 30;
    constexpr int kSaves = 20;
    auto reader = TStore::OpenForReading(file);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int64_t id = 1; id <= kBatches; ++id) {
            for (int saves = 1; saves <= kSaves; ++saves) store->Save(Running(id, saves));
            store->Save(Ended(id));
        }
        done = true;
    });
    size_t seen = 0;
    // Another pass may be needed after the writer is done, as the latest listing can date from
    // before batch 30 was first saved.
    while (!done || seen < size_t(kBatches)) {
        const std::vector<TBatchRecord> list = reader->List({});
        ASSERT_GE(list.size(), seen);
        seen = list.size();
        // The two newest are enough: the writer works on one batch at a time in order of start,
        // and older ones no longer change.
        for (auto it = list.rbegin(); it != list.rend() && it - list.rbegin() < 2; ++it) {
            const auto r = reader->Batch(it->id, true);
            ASSERT_TRUE(r);
            // The batch may have been saved again since the listing, so the expected record is
            // chosen by what this read returned.
            ASSERT_EQ(*r, r->outcome == Outcome::Running ? Running(r->id, std::stoi(r->codes)) : Ended(r->id));
        }
    }
    writer.join();
}

}  // namespace
