// Publishing to the plant's broker, as this build has it: the Linux build
// publishes (publishing.cpp); the Windows build does not yet
// (publishing_win.cpp).
#pragma once

#include "archive/keeper.h"
#include "archive/memoryoutbox.h"
#include "monitor/batchevents.h"
#include "toolkit/core/inifile.h"

#include <memory>
#include <optional>

namespace app {

// What the run hands the publisher.
class TPublishing {
public:
    virtual ~TPublishing() = default;
    // Told about every batch, beside the keeper.
    virtual monitor::TBatchEvents& Events() = 0;
    // The archive saved: its outbox may hold new messages. From any thread.
    virtual void OutboxChanged() = 0;
};

// Publishing, started with the status it sends until the final stage, when
// [Publish] of INI names a broker and this build publishes; nothing
// otherwise, after the section's one line when it cannot be used. ARCHIVE
// (the archive's settings, or nothing when it is off) is marked published
// when publishing runs, so that retention keeps what it has not sent. With
// the archive off, the outbox it sends from is made in MEMORY ([Publish]
// MemoryQueue its bound), where the keeper is to hand the batches' records;
// MEMORY is to outlive the publishing.
std::unique_ptr<TPublishing> StartPublishing(const toolkit::TIniFile& ini,
                                             std::optional<archive::TArchiveSettings>& archive,
                                             std::unique_ptr<archive::TMemoryOutbox>& memory);

}  // namespace app
