// With the archive switched off, the outbox kept in memory: from the same
// records, the same messages in the same order as the archive's outbox
// (each result once taken, a batch's record once it ended and again for
// each later revision, sent or not, after the results it brings; a message
// not yet sent takes the newer content, a result sent is not queued
// again), each kept until it is marked sent. At most BOUND are kept; the
// oldest beyond are dropped and counted. What it holds ends with the
// instrument.
//
// Put comes on the tick's path and only appends under a short lock; the
// JSON is made by Unsent, on the sender's thread.
#pragma once

#include "archive/outbox.h"
#include "archive/recordsink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace archive {

class TMemoryOutbox final : public TRecordSink, public TOutbox {
public:
    // FIRSTID: the id of the run's first batch, the next ones counting on;
    // a number no earlier run gave (the wall clock's milliseconds at the
    // start: a run gives fewer batches than milliseconds pass).
    TMemoryOutbox(size_t bound, int64_t firstId) : bound_(bound), firstId_(firstId) {}
    // QUEUED is called after each Put that queued a message; set by the one
    // that sends from the outbox, before the first Put.
    void WhenQueued(std::function<void()> queued) { queued_ = std::move(queued); }

    // Batches come in the order of SEQ; only the newest is put again.
    void Put(uint64_t seq, TBatchRecord record) override;
    std::vector<TOutboxMessage> Unsent(int64_t afterSeq, int limit) override;
    void MarkSent(const std::vector<int64_t>& seqs) override;

    // Messages not yet marked sent.
    size_t Waiting();
    // Messages dropped beyond the bound since the last call.
    size_t TakeDropped() { return dropped_.exchange(0, std::memory_order_relaxed); }

private:
    struct TEntry {
        int64_t seq;
        Topic topic;
        Which which;
        std::shared_ptr<const TBatchRecord> record;  // its batch as last put
    };

    const size_t bound_;
    const int64_t firstId_;
    std::function<void()> queued_;
    std::mutex mutex_;
    std::deque<TEntry> entries_;  // by seq
    int64_t lastSeq_ = 0;
    uint64_t batch_ = 0;         // the keeper's seq of the last batch put
    unsigned batchQueued_ = 0;   // its results queued so far: bit WHICH
    int32_t batchRevision_ = 0;  // the revision of its record queued last; 0: none
    std::atomic<size_t> dropped_{0};
};

}  // namespace archive
