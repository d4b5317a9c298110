// The outbox: what the archive keeps for the plant's network, added in the
// same transaction as the record, each message once, in order; and the
// schema step that brought it to archives made before it.
#include "archive/recordjson.h"
#include "archive/store.h"
#include "records.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace archive;
using namespace archivetest;

namespace {

class Outbox : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path file = dir / "batches.db";
    std::unique_ptr<TStore> store = TStore::OpenForWriting(file);

    // The unsent messages as "batch which" ("7 T1", "7 batch").
    std::vector<std::string> Unsent() {
        std::vector<std::string> names;
        for (const TOutboxMessage& m : store->Unsent(0, 1000))
            names.push_back(std::to_string(m.batchId) + " " + (m.topic == Topic::Batch ? "batch" : m.which));
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(Outbox, EachResultAsTakenAndTheRecordOnceEndedInTheOrderSaved) {
    TBatchRecord r = BareRecord(7, kNowMs);
    store->Save(r);
    EXPECT_EQ(Unsent(), Names{});
    r.results[T1] = TResult{"42°/6s", 42, 6, false};
    store->Save(r);
    store->Save(r);  // a checkpoint with nothing new
    EXPECT_EQ(Unsent(), Names{"7 T1"});
    r.results[T2] = TResult{"55°/21s", 55, 21, true};
    r.outcome = Outcome::Discharged;
    store->Save(r);
    store->Save(BareRecord(8, kNowMs + 60'000));
    r.results[T3] = TResult{"-3°/15s", -3, 15, true};  // late, after the end
    store->Save(r);
    EXPECT_EQ(Unsent(), (Names{"7 T1", "7 T2", "7 batch", "7 T3"}));

    const std::vector<TOutboxMessage> messages = store->Unsent(0, 10);
    EXPECT_TRUE(
        std::is_sorted(messages.begin(), messages.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; }));
    EXPECT_EQ(messages[0].payload, ResultJson(r, T1));
    EXPECT_EQ(messages[2].payload, RecordJson(r, true));  // as it is now
    // Pages after a seq, of a limit.
    EXPECT_EQ(store->Unsent(messages[1].seq, 1), std::vector<TOutboxMessage>{messages[2]});
    // And kept in the file.
    store = TStore::OpenForWriting(file);
    EXPECT_EQ(store->Unsent(0, 10), messages);
}

TEST_F(Outbox, ASentMessageIsNeverQueuedAgain) {
    TBatchRecord r = FullRecord(3, kNowMs);
    r.results[T2]->taken = false;
    store->Save(r);
    std::vector<int64_t> sent;
    for (const TOutboxMessage& m : store->Unsent(0, 10))
        if (m.which != "T3") sent.push_back(m.seq);
    store->MarkSent(sent);
    EXPECT_EQ(Unsent(), Names{"3 T3"});
    // The plant took T2 late; the record is saved again.
    r.results[T2]->taken = true;
    r.results[T3]->value = 4;
    store->Save(r);
    EXPECT_EQ(Unsent(), Names{"3 T3"});
    EXPECT_EQ(store->Unsent(0, 10)[0].payload, ResultJson(r, T3));
}

// A save says whether it queued a message (publishing then looks in the
// outbox): not for a running record whose results were sent.
TEST_F(Outbox, ASaveSaysWhetherItQueuedAMessage) {
    TBatchRecord r = BareRecord(5, kNowMs);
    EXPECT_FALSE(store->Save(r));
    r.results[T1] = TResult{"42°/6s", 42, 6, false};
    EXPECT_TRUE(store->Save(r));
    EXPECT_TRUE(store->Save(r));  // still waiting, saved anew
    store->MarkSent({store->Unsent(0, 10).at(0).seq});
    EXPECT_FALSE(store->Save(r));
    r.outcome = Outcome::Discharged;
    EXPECT_TRUE(store->Save(r));
}

// A record that changes after its end (a result taken later) goes out again
// as its next revision, after the result it brings; an older revision not
// yet sent gives way to it, and saving the same revision again adds nothing.
TEST_F(Outbox, ALaterRevisionIsQueuedAgainAfterItsResults) {
    TBatchRecord r = FullRecord(5, kNowMs);
    r.results[T3].reset();
    store->Save(r);
    std::vector<int64_t> sent;
    for (const TOutboxMessage& m : store->Unsent(0, 10)) sent.push_back(m.seq);
    store->MarkSent(sent);
    r.results[T3] = TResult{"-3°/15s", -3, 15, false};
    r.revision = 2;
    store->Save(r);
    store->Save(r);
    EXPECT_EQ(Unsent(), (Names{"5 T3", "5 batch"}));
    const std::vector<TOutboxMessage> second = store->Unsent(0, 10);
    // The plant took T3 late, before revision 2 went out: only revision 3 goes.
    r.results[T3]->taken = true;
    r.revision = 3;
    store->Save(r);
    const std::vector<TOutboxMessage> third = store->Unsent(0, 10);
    EXPECT_EQ(Unsent(), (Names{"5 T3", "5 batch"}));
    EXPECT_GT(third[1].seq, second[1].seq);
    EXPECT_EQ(third[1].payload, RecordJson(r, true));
    // Revision 2, in flight when 3 came, is acknowledged: 3 still goes.
    store->MarkSent({second[1].seq});
    EXPECT_EQ(store->Unsent(0, 10), third);
}

TEST_F(Outbox, ABatchCutShortByTheLastRunGoesOutOnceMarkedInterrupted) {
    TBatchRecord r = BareRecord(7, kNowMs);
    r.results[T1] = TResult{"42°/6s", 42, 6, true};
    store->Save(r);
    EXPECT_EQ(Unsent(), Names{"7 T1"});
    EXPECT_EQ(store->MarkInterrupted(), 1);
    EXPECT_EQ(store->MarkInterrupted(), 0);
    ASSERT_EQ(Unsent(), (Names{"7 T1", "7 batch"}));
    r.outcome = Outcome::Interrupted;
    r.end = TWallTime{r.start.utcMs, r.start.offsetMinutes};  // no tick kept: its start
    EXPECT_EQ(store->Unsent(0, 10)[1].payload, RecordJson(r, true));
}

TEST_F(Outbox, ResultPayload) {
    TBatchRecord r = FullRecord(12, kNowMs);  // 2026-12-16T00:00:00Z at +01:00
    r.results[T1]->seconds = 3661;
    EXPECT_EQ(ResultJson(r, T1), R"({"schema":1,"batch":12,"which":"T1","text":"42°/6s","value":42,"seconds":3661,)"
                                 R"("time":"2026-12-16T02:01:01+01:00","taken":true})");
}

// Old batches: 1 all sent, 2 its record unsent, 3 a result unsent; 4 running.
TEST_F(Outbox, RetentionKeepsWhatThePublisherHasNotSent) {
    struct Case {
        const char* name;
        bool keepUnsent;
        bool overBound;  // MaxMiB forces every old batch out
        std::vector<int64_t> kept;
        int unpublished;
        Names unsent;  // afterwards
    };
    const std::vector<Case> cases = {
        {"publishing: the unsent are kept", true, false, {2, 3, 4}, 0, {"2 batch", "3 T3"}},
        {"publishing, over MaxMiB: oldest first, unsent results kept", true, true, {4}, 1, {"3 T3"}},
        {"no publisher: nothing reads the outbox", false, false, {4}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        std::filesystem::remove(file);
        store = TStore::OpenForWriting(file);
        for (int64_t id = 1; id <= 3; ++id) store->Save(FullRecord(id, kNowMs - (800 - id) * kDayMs));
        store->Save(BareRecord(4, kNowMs));
        std::vector<int64_t> sent;
        for (const TOutboxMessage& m : store->Unsent(0, 100))
            if (!(m.batchId == 2 && m.topic == Topic::Batch) && !(m.batchId == 3 && m.which == "T3"))
                sent.push_back(m.seq);
        store->MarkSent(sent);
        const TRetained retained = RetainAll(*store, {kNowMs, 730, c.overBound ? 0 : int64_t{1} << 40, c.keepUnsent});
        std::vector<int64_t> kept;
        for (const TBatchRecord& r : store->List({})) kept.push_back(r.id);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(retained.removed, int(4 - c.kept.size()));
        EXPECT_EQ(retained.unpublished, c.unpublished);
        EXPECT_EQ(Unsent(), c.unsent);
    }
}

TEST_F(Outbox, AVersionOneArchiveGetsItsOutboxAndKeepsItsBatches) {
    // An archive as version 1 left it: the batches and curves only.
    for (int id = 1; id <= 3; ++id) store->Save(FullRecord(id, kNowMs + id));
    AsVersion(*store, 1);
    store.reset();
    EXPECT_EQ(TStore::OpenForReading(file)->Batch(2, true), FullRecord(2, kNowMs + 2));

    store = TStore::OpenForWriting(file);
    EXPECT_EQ(QueryNumber(*store, "PRAGMA user_version"), kSchemaVersion);
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(store->Batch(id, true), FullRecord(id, kNowMs + id));
    // Batches kept before there was an outbox are not sent.
    EXPECT_EQ(Unsent(), Names{});
    store->Save(FullRecord(4, kNowMs + 4));
    EXPECT_EQ(Unsent(), (Names{"4 T1", "4 T2", "4 T3", "4 batch"}));
    EXPECT_EQ(store->LastId(), 4);
}

// Records an archive kept before the chart's filling was a flag of its own
// keep what they say; the change of a record after its end, its revision,
// is queued again once the archive has its new schema.
TEST_F(Outbox, AVersionTwoArchiveKeepsWhatItsRecordsSay) {
    TBatchRecord chartFull = FullRecord(1, kNowMs + 1);  // the chart filled, then the discharge came
    chartFull.outcome = Outcome::ChartFull;
    TBatchRecord restarted = BareRecord(2, kNowMs + 2);
    restarted.outcome = Outcome::Restarted;
    restarted.end = TWallTime{kNowMs + 60'000, 60};
    TBatchRecord discharged = FullRecord(3, kNowMs + 3);
    discharged.results[T3].reset();
    for (const TBatchRecord& r : {chartFull, restarted, discharged}) store->Save(r);
    std::vector<int64_t> sent;
    for (const TOutboxMessage& m : store->Unsent(0, 100)) sent.push_back(m.seq);
    store->MarkSent(sent);
    AsVersion(*store, 2);
    store.reset();

    auto expect = [&](TStore& archive) {
        TBatchRecord flagged = chartFull;
        flagged.chartFull = true;
        EXPECT_EQ(archive.Batch(1, true), flagged);
        EXPECT_EQ(archive.Batch(2, true), restarted);
        EXPECT_EQ(archive.Batch(3, true), discharged);
        EXPECT_EQ(archive.Stats({}, GroupBy::All)[0].discharged, 2);
    };
    {
        SCOPED_TRACE("read as version 2 left it");
        auto reader = TStore::OpenForReading(file);
        expect(*reader);
        EXPECT_EQ(reader->LastChange(), 0);
        EXPECT_TRUE(reader->ListChanged({}, 0).empty());
    }
    store = TStore::OpenForWriting(file);
    EXPECT_EQ(QueryNumber(*store, "PRAGMA user_version"), kSchemaVersion);
    {
        SCOPED_TRACE("migrated");
        expect(*store);
        EXPECT_EQ(QueryNumber(*store, "SELECT count(*) FROM batches WHERE outcome = 'chart full'"), 1);
    }
    EXPECT_EQ(Unsent(), Names{});
    // T3 of batch 3 after its record was sent: a revision, queued anew.
    discharged.results[T3] = TResult{"50°/90s", 50, 90, true};
    discharged.revision = 2;
    store->Save(discharged);
    EXPECT_EQ(Unsent(), (Names{"3 T3", "3 batch"}));
    EXPECT_EQ(store->Unsent(0, 10)[1].payload, RecordJson(discharged, true));
}

}  // namespace
