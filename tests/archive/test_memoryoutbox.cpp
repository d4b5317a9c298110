// The outbox kept in memory when the archive is off: from the records the
// keeper hands over, the messages the archive's outbox holds for the same
// saves, in the same order with the same content; and its bound.
#include "archive/memoryoutbox.h"
#include "archive/recordjson.h"
#include "archive/store.h"
#include "records.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

using namespace archive;
using namespace archivetest;

namespace {

// A message as a subscriber tells it: its identity and content, not its seq.
std::vector<std::string> Contents(TOutbox& outbox) {
    std::vector<std::string> contents;
    for (const TOutboxMessage& m : outbox.Unsent(0, 1000))
        contents.push_back(std::to_string(m.batchId) + " " + (m.topic == Topic::Batch ? "batch" : m.which) + " " +
                           m.payload);
    return contents;
}

// Marks sent the unsent messages of OUTBOX whose identity ("7 T1") is in NAMES.
void MarkSent(TOutbox& outbox, const std::vector<std::string>& names) {
    std::vector<int64_t> seqs;
    for (const TOutboxMessage& m : outbox.Unsent(0, 1000))
        if (std::find(names.begin(), names.end(),
                      std::to_string(m.batchId) + " " + (m.topic == Topic::Batch ? "batch" : m.which)) != names.end())
            seqs.push_back(m.seq);
    outbox.MarkSent(seqs);
}

TEST(MemoryOutbox, HoldsWhatTheArchivesOutboxHoldsForTheSameSaves) {
    testsupport::TempDir dir;
    std::unique_ptr<TStore> store = TStore::OpenForWriting(dir / "batches.db");
    TMemoryOutbox memory(1000, 1);
    // The keeper's hand-overs of two batches: the start, checkpoints, the
    // end, results taken late and the plant taking a text late.
    TBatchRecord first = BareRecord(1, kNowMs);
    TBatchRecord ended = FullRecord(1, kNowMs);
    ended.results[T2]->taken = false;
    ended.results[T3].reset();
    TBatchRecord withT1 = first;
    withT1.results[T1] = TResult{"42°/6s", 42, 6, false};
    TBatchRecord delivered = ended;
    delivered.results[T1]->taken = true;
    delivered.revision = 2;
    TBatchRecord late = delivered;
    late.results[T3] = TResult{"-3°/15s", -3, 15, true};
    late.revision = 3;
    TBatchRecord sentThenTaken = late;
    sentThenTaken.results[T2]->taken = true;
    sentThenTaken.revision = 4;
    TBatchRecord second = FullRecord(2, kNowMs + 120'000);
    struct Step {
        const char* what;
        uint64_t seq;
        TBatchRecord record;
        std::vector<std::string> sent;  // marked sent after the save
    };
    const std::vector<Step> steps = {
        {"started", 1, first, {}},
        {"T1 taken, a checkpoint", 1, withT1, {}},
        {"the same again", 1, withT1, {}},
        {"ended", 1, ended, {}},
        {"the plant took T1", 1, delivered, {"1 T1", "1 T2"}},
        {"T3 after the end", 1, late, {}},
        {"the record sent", 1, late, {"1 batch"}},
        {"the plant took T2, sent already", 1, sentThenTaken, {}},
        {"the next batch whole", 2, second, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        store->Save(step.record);
        memory.Put(step.seq, step.record);
        EXPECT_EQ(Contents(memory), Contents(*store));
        MarkSent(*store, step.sent);
        MarkSent(memory, step.sent);
        EXPECT_EQ(Contents(memory), Contents(*store));
    }
    // 1 T3, the record's revision 4 queued again after it was sent, batch 2's four.
    EXPECT_EQ(memory.Waiting(), 6u);
    // Pages after a seq, as the sender reads them.
    const std::vector<TOutboxMessage> all = memory.Unsent(0, 10);
    EXPECT_EQ(memory.Unsent(all[1].seq, 2), (std::vector<TOutboxMessage>{all[2], all[3]}));
    EXPECT_EQ(memory.TakeDropped(), 0u);
}

TEST(MemoryOutbox, IdsGoOnFromTheFirstAndTheOldestBeyondTheBoundAreDropped) {
    TMemoryOutbox memory(6, 1'797'379'200'000);
    for (uint64_t seq = 1; seq <= 3; ++seq) memory.Put(seq, FullRecord(99, kNowMs));
    std::vector<std::string> names;
    for (const TOutboxMessage& m : memory.Unsent(0, 100))
        names.push_back(std::to_string(m.batchId) + " " + (m.topic == Topic::Batch ? "batch" : m.which));
    EXPECT_EQ(names, (std::vector<std::string>{"1797379200001 T3", "1797379200001 batch", "1797379200002 T1",
                                               "1797379200002 T2", "1797379200002 T3", "1797379200002 batch"}));
    EXPECT_EQ(memory.TakeDropped(), 6u);
    EXPECT_EQ(memory.TakeDropped(), 0u);
    // An acknowledgement of a message dropped meanwhile changes nothing.
    const std::vector<TOutboxMessage> kept = memory.Unsent(0, 100);
    memory.MarkSent({kept[0].seq - 1, kept[0].seq});
    EXPECT_EQ(memory.Unsent(0, 100), std::vector<TOutboxMessage>(kept.begin() + 1, kept.end()));
}

}  // namespace
