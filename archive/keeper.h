// The keeper of the instrument's batches: keeps the record of every batch the
// cycle starts, in memory while it runs, and hands it to the writer at its
// start, at least every 5 seconds of it and at its end; a result taken or
// delivered after the end (a control time after the discharge) hands it again
// as the record's next revision, until the next batch starts. With the archive
// switched off, the same records go to another sink (the memory outbox
// publishing sends from). Every call comes on the tick's path and costs no
// more than appending to memory.
#pragma once

#include "archive/record.h"
#include "archive/recordsink.h"
#include "archive/writer.h"
#include "monitor/batchevents.h"
#include "toolkit/core/wallclock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace toolkit {
class TIniFile;
}

namespace archive {

struct TArchiveSettings {
    std::filesystem::path path;  // full
    int keepDays = 730;
    // Two busy years (bench/README.md: a busy year takes 2 132 MiB), with room.
    int maxMiB = 5120;
    // A publisher sends the archive's outbox (retention keeps what it has not
    // sent); set by whoever wires the two.
    bool published = false;
    // The wait before the next attempt after a failure, and between two
    // retentions (tests shorten them).
    std::chrono::milliseconds retryEvery{5000};
    std::chrono::milliseconds retainEvery{3'600'000};
};

// [Archive] of the main configuration: Path (a name as the system writes
// them, relative to the working folder), KeepDays, MaxMiB; nothing for
// "Path=" (the archive switched off). A value that is not a whole number, or
// is below 1, is logged with the default used in its place.
std::optional<TArchiveSettings> ReadArchiveSettings(const toolkit::TIniFile& ini);

class TKeeper final : public monitor::TBatchEvents {
public:
    // RANGE answers the dial's range in force; UTCMSNOW the wall clock;
    // SAVED is called on the writer's thread after saves that queued
    // messages in the outbox.
    TKeeper(const TArchiveSettings& settings, std::function<int32_t()> range,
            std::function<int64_t()> utcMsNow = toolkit::UtcMsNow, std::function<void()> saved = nullptr);
    // The records kept without an archive, handed to SINK (which outlives
    // the keeper or its Stop).
    TKeeper(TRecordSink& sink, std::function<int32_t()> range, std::function<int64_t()> utcMsNow = toolkit::UtcMsNow);
    // Stops unless stopped: a running batch ends "stopped" and every record
    // is saved.
    ~TKeeper() override;

    void BatchStarted(const monitor::TBatchStart& start) override;
    void Ticked(uint32_t ms, uint8_t code, bool mixer, double plant, int32_t displayed) override;
    void ChartStepped(uint32_t ms, int32_t displayed, bool full) override;
    void ResultTaken(int which, const std::string& text, int32_t value, uint32_t seconds, bool taken) override;
    void ResultDelivered(int which, const std::string& text) override;

    // The instrument stops: a running batch ends "stopped", every record is
    // saved (one attempt where the archive fails) and the writer's lines are
    // logged.
    void Stop();
    // Waits until the writer saved what it was given, or failed at it, and
    // logs its lines (tests).
    void Drain();

    // Seconds between two saves of a running batch.
    static constexpr uint32_t kCheckpointMs = 5000;

private:
    void Hand();
    void End(Outcome outcome);
    // The ended batch changed: its record goes out again as a later revision.
    void Revise();
    void LogWriterLines();

    std::function<int32_t()> range_;
    std::function<int64_t()> utcMsNow_;
    TBatchRecord batch_;    // the running batch, or the last one (late results)
    uint64_t seq_ = 0;      // batches started this run; 0: none yet
    bool running_ = false;  // batch_ is running
    bool mixerOn_ = false;  // its mixer was seen running
    bool discharged_ = false;
    uint32_t handedMs_ = 0;  // the tick of its last save
    uint8_t lastCode_ = 0;
    std::atomic<int64_t> handedUtcMs_{0};
    std::unique_ptr<TWriter> writer_;  // none without an archive
    TRecordSink* sink_ = nullptr;      // nullptr once stopped
};

}  // namespace archive
