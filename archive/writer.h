// Saves batch records on a thread of its own, so that a slow or failing
// disk never holds up the tick that hands them over. Records wait in memory
// while the archive cannot be written and are saved once it can; the
// writer's log lines wait for the owner's thread to write them.
#pragma once

#include "archive/record.h"
#include "archive/recordsink.h"
#include "archive/store.h"
#include "toolkit/core/fileidentity.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace archive {

struct TWriterOptions {
    std::filesystem::path path;
    int keepDays = 730;
    int64_t maxBytes = int64_t{5120} << 20;
    std::function<int64_t()> utcMsNow;  // the wall clock
    std::chrono::milliseconds retryEvery{5000};
    std::chrono::milliseconds retainEvery{3'600'000};
    // A publisher sends the outbox: retention keeps what it has not sent.
    bool published = false;
    // After saves that queued messages in the outbox, on the writer's
    // thread: publishing then reads it.
    std::function<void()> saved;
};

class TWriter final : public TRecordSink {
public:
    explicit TWriter(TWriterOptions options);
    // Finishes unless finished: what waits is saved, the thread ended.
    ~TWriter();
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    // Queues the record to be saved; a newer copy of a batch replaces one
    // still waiting. The id goes on from the archive's highest.
    void Put(uint64_t seq, TBatchRecord record) override;
    // Whether log lines wait; cheap, for every tick.
    bool HasLines() const { return hasLines_.load(std::memory_order_relaxed); }
    std::vector<std::string> TakeLines();
    // Saves what waits (one attempt if the archive fails) and ends the thread.
    void Finish();
    // Blocks until nothing waits, or until an attempt after the call failed
    // (tests).
    void Drain();

    // Records that may wait while the archive cannot be written; the oldest
    // beyond are dropped and counted.
    static constexpr size_t kMaxWaiting = 200;

private:
    struct TWaiting {
        uint64_t seq;
        uint64_t version;  // of Put, so a copy replaced while saved is saved again
        TBatchRecord record;
    };

    void Run();
    // One attempt at the waiting records; false when the archive failed.
    bool SaveWaiting(std::unique_lock<std::mutex>& lock);
    void Open();
    // One step of retention; the pass's lines once it ends or fails, and
    // during a long pass every kTellRemovedEvery (the stop tells the rest).
    void Retain();
    void LogRemoved();
    void Failed(const std::string& why);
    void Log(std::string line);
    int64_t IdOf(uint64_t seq);

    TWriterOptions options_;
    // Owned by the thread.
    std::unique_ptr<TStore> store_;
    bool checkNext_ = true;  // the next open checks the file's integrity
    bool firstOpen_ = true;
    bool newerTold_ = false;                         // the line on an archive of a newer schema
    std::optional<toolkit::FileIdentity> identity_;  // of the file when it was opened
    bool failing_ = false;
    size_t lostWhileFailing_ = 0;
    int64_t lastId_ = -1;   // unknown until the archive was opened
    int64_t goOnFrom_ = 0;  // where a new file's ids go on from, until it holds it
    std::map<uint64_t, int64_t> ids_;
    std::chrono::steady_clock::time_point nextRetain_{};
    TRetained removed_;                                     // by the retention pass under way, not yet logged
    std::chrono::steady_clock::time_point removedSince_{};  // the first step of removed_
    static constexpr std::chrono::seconds kTellRemovedEvery{60};
    bool retainFailing_ = false;  // its failure logged, until a pass ends well

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<TWaiting> waiting_;
    bool saving_ = false;
    bool retaining_ = false;  // a retention pass is under way
    uint64_t attempts_ = 0;
    bool finish_ = false;
    bool awaitsRecord_ = false;  // the thread sleeps until a record comes
    uint64_t puts_ = 0;

    std::mutex linesMutex_;
    std::vector<std::string> lines_;
    std::atomic<bool> hasLines_{false};
    std::thread thread_;
};

}  // namespace archive
