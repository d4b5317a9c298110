// The messages a batch gives the plant's network, in the order of sending:
// kept in the archive database (TStore) or, with the archive switched off,
// in memory (TMemoryOutbox). Publishing sends from either the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive {

// A result as it was taken, or the record of a finished batch with its
// curve, in JSON.
enum class Topic { Result, Batch };

struct TOutboxMessage {
    int64_t seq = 0;  // the order of sending
    Topic topic = Topic::Result;
    int64_t batchId = 0;
    std::string which;    // "T1" to "T3" for a result, empty for a batch
    std::string payload;  // ResultJson, or RecordJson with the curve
    bool operator==(const TOutboxMessage&) const = default;
};

class TOutbox {
public:
    // Up to LIMIT messages not yet sent, after AFTERSEQ, in order.
    virtual std::vector<TOutboxMessage> Unsent(int64_t afterSeq, int limit) = 0;
    // Marks the messages of SEQS sent.
    virtual void MarkSent(const std::vector<int64_t>& seqs) = 0;

protected:
    ~TOutbox() = default;
};

}  // namespace archive
