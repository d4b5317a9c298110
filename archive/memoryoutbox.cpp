/*
 * Turns batch records into messages waiting in memory. Put appends entries that share one copy of
 * the batch's newest record, Unsent makes the JSON for them, and MarkSent erases them. They share
 * entries_ under mutex_; its seq numbers only rise, which the binary searches rely on. A sender
 * reads with Unsent, sends, then hands the same seqs to MarkSent.
 */
#include "archive/memoryoutbox.h"

#include "archive/recordjson.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace archive {

void TMemoryOutbox::Put(uint64_t seq, TBatchRecord record) {
    // SEQ counts from 1: with firstId_ 1000, seq 1 gets id 1000 and seq 3 gets 1002.
    record.id = firstId_ + int64_t(seq) - 1;
    const int64_t id = record.id;
    auto shared = std::make_shared<const TBatchRecord>(std::move(record));
    // What the tick releases is freed after the lock.
    std::vector<std::shared_ptr<const TBatchRecord>> released;
    bool queuedAny = false;
    {
        std::lock_guard lock(mutex_);
        if (seq != batch_) {
            batch_ = seq;
            batchQueued_ = 0;
            batchRevision_ = 0;
        }
        // Only the newest batch is put again; its messages are the last ones.
        for (auto it = entries_.rbegin(); it != entries_.rend() && it->record->id == id; ++it)
            released.push_back(std::exchange(it->record, shared));
        // Once T1 and T3 are queued, batchQueued_ is 1 | 4 = 5, so a further Put queues neither
        // again, even after they were sent and erased.
        auto queue = [&](unsigned bit, Topic topic, Which which) {
            if (batchQueued_ & bit) return;
            batchQueued_ |= bit;
            entries_.push_back({++lastSeq_, topic, which, shared});
            queuedAny = true;
        };
        for (Which w : {T1, T2, T3})
            if (shared->results[w]) queue(1u << w, Topic::Result, w);
        if (shared->outcome != Outcome::Running && shared->revision > batchRevision_) {
            // As the archive's outbox: an older revision's message, sent or
            // waiting, gives way to the newer one after its results.
            batchRevision_ = shared->revision;
            // Walks back over this batch's entries only. erase answers the place after the gap, so
            // the next step back reaches the older neighbour.
            for (auto it = entries_.end(); it != entries_.begin() && std::prev(it)->record->id == id;) {
                if ((--it)->topic != Topic::Batch) continue;
                released.push_back(std::move(it->record));
                it = entries_.erase(it);
            }
            entries_.push_back({++lastSeq_, Topic::Batch, T1, shared});
            queuedAny = true;
        }
        while (entries_.size() > bound_) {
            released.push_back(std::move(entries_.front().record));
            entries_.pop_front();
            dropped_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Called with the mutex released, so the callback may itself call Unsent or Waiting, which
    // lock it.
    if (queuedAny && queued_) queued_();
}

std::vector<TOutboxMessage> TMemoryOutbox::Unsent(int64_t afterSeq, int limit) {
    std::vector<TEntry> entries;
    {
        std::lock_guard lock(mutex_);
        // The first entry beyond afterSeq: with 4, 5 and 7 waiting and afterSeq 5, it is 7.
        auto it = std::upper_bound(entries_.begin(), entries_.end(), afterSeq,
                                   [](int64_t seq, const TEntry& e) { return seq < e.seq; });
        for (; it != entries_.end() && int(entries.size()) < limit; ++it) entries.push_back(*it);
    }
    std::vector<TOutboxMessage> out;
    out.reserve(entries.size());
    for (const TEntry& e : entries) {
        const TBatchRecord& r = *e.record;
        if (e.topic == Topic::Batch) out.push_back({e.seq, e.topic, r.id, "", RecordJson(r, true)});
        else out.push_back({e.seq, e.topic, r.id, kWhichName[e.which], ResultJson(r, e.which)});
    }
    return out;
}

void TMemoryOutbox::MarkSent(const std::vector<int64_t>& seqs) {
    std::vector<int64_t> sorted = seqs;
    std::sort(sorted.begin(), sorted.end());
    // Declared before the lock and so destroyed after it: freeing a record's curve does not hold
    // up Put.
    std::vector<std::shared_ptr<const TBatchRecord>> released;
    std::lock_guard lock(mutex_);
    for (const int64_t seq : sorted) {
        // A seq given twice is found once; the second search misses it and skips.
        auto it = std::lower_bound(entries_.begin(), entries_.end(), seq,
                                   [](const TEntry& e, int64_t s) { return e.seq < s; });
        if (it == entries_.end() || it->seq != seq) continue;  // dropped meanwhile
        released.push_back(std::move(it->record));
        entries_.erase(it);
    }
}

size_t TMemoryOutbox::Waiting() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace archive
