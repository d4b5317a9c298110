// Where the keeper hands the records of the batches it keeps: the writer
// that saves them to the archive, or, with the archive switched off, the
// memory outbox publishing sends from. Put comes on the tick's path.
#pragma once

#include "archive/record.h"

#include <cstdint>

namespace archive {

class TRecordSink {
public:
    // Batch number SEQ (the keeper's count of batches this run, from 1) as
    // it is now; the sink gives each batch its id.
    virtual void Put(uint64_t seq, TBatchRecord record) = 0;

protected:
    ~TRecordSink() = default;
};

}  // namespace archive
