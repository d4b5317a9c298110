#include "archive/writer.h"

#include <algorithm>
#include <utility>

namespace archive {

using Clock = std::chrono::steady_clock;

// thread_ is declared last in the class, so the other members are built before Run starts using
// them. Keep it last.
TWriter::TWriter(TWriterOptions options) : options_(std::move(options)), thread_([this] { Run(); }) {}

TWriter::~TWriter() { Finish(); }

void TWriter::Put(uint64_t seq, TBatchRecord record) {
    {
        std::lock_guard lock(mutex_);
        ++puts_;
        if (!waiting_.empty() && waiting_.back().seq == seq) {
            waiting_.back().version = puts_;
            waiting_.back().record = std::move(record);
        } else {
            waiting_.push_back({seq, puts_, std::move(record)});
            if (waiting_.size() > kMaxWaiting) {
                waiting_.pop_front();
                ++lostWhileFailing_;
            }
        }
        // A writer that waits for its next attempt after a failure, or is at
        // work, takes the record when it looks: only one asleep for records
        // is woken, so that a tick never pays for a wake that finds nothing
        // to do.
        if (!std::exchange(awaitsRecord_, false)) return;
    }
    wake_.notify_one();
}

std::vector<std::string> TWriter::TakeLines() {
    std::lock_guard lock(linesMutex_);
    // Cleared under the lock that guards the list, so a line logged later sets the flag again.
    hasLines_.store(false, std::memory_order_relaxed);
    return std::exchange(lines_, {});
}

void TWriter::Finish() {
    {
        std::lock_guard lock(mutex_);
        finish_ = true;
    }
    wake_.notify_one();
    // The joinable test lets the destructor run after an explicit Finish.
    if (thread_.joinable()) thread_.join();
}

void TWriter::Drain() {
    std::unique_lock lock(mutex_);
    const uint64_t attempts = attempts_;
    drained_.wait(lock, [&] {
        return (attempts_ != 0 && waiting_.empty() && !saving_ && !retaining_) || (failing_ && attempts_ > attempts) ||
               finish_;
    });
}

void TWriter::Log(std::string line) {
    std::lock_guard lock(linesMutex_);
    lines_.push_back(std::move(line));
    hasLines_.store(true, std::memory_order_relaxed);
}

namespace {

// A failure line of WHY, "archive …" as its first word.
std::string FailureLine(const std::string& why) {
    std::string line = "# " + why;
    line[2] = 'A';
    return line;
}

}  // namespace

void TWriter::Failed(const std::string& why) {
    store_.reset();
    if (failing_) return;
    failing_ = true;
    Log(FailureLine(why));
}

int64_t TWriter::IdOf(uint64_t seq) {
    // A later copy of a batch keeps the id of its first save. If the store's highest id is 41, a
    // new seq gets 42 and keeps it while it is among the last few in the map.
    if (auto it = ids_.find(seq); it != ids_.end()) return it->second;
    // Only the newest batches still change.
    while (ids_.size() > 4) ids_.erase(ids_.begin());
    return ids_[seq] = ++lastId_;
}

void TWriter::Open() {
    TOpenNotes notes;
    store_ = TStore::OpenForWriting(options_.path, &notes, checkNext_);
    checkNext_ = false;
    if (!notes.movedAside.empty()) {
        Log("# Archive " + store_->Path().string() + " failed its integrity check: moved aside as " + notes.movedAside +
            ", a new one made");
        // The ids the damaged file gave are lost with it. Those of the new
        // one go on from the wall clock's milliseconds, which no earlier
        // run's ids reached (a run gives fewer batches than milliseconds
        // pass), so that a collector never takes a new batch for one it
        // holds under the same id.
        goOnFrom_ = options_.utcMsNow();
    }
    if (goOnFrom_ != 0) {
        store_->GoOnFrom(goOnFrom_);
        goOnFrom_ = 0;
    }
    if (!notes.newer.empty() && !std::exchange(newerTold_, true))
        Log("WARNING: Archive " + notes.newer.string() + " is of a newer schema than this program's (" +
            std::to_string(kSchemaVersion) + "), made by a newer build: left untouched; this run's batches go to " +
            store_->Path().string());
    lastId_ = std::max(lastId_, notes.newerLastId);
    identity_ = toolkit::IdentityOf(store_->Path());
    // Ids go on from the highest the file or this run has given.
    lastId_ = std::max(lastId_, store_->LastId());
    // Batches left running by an earlier run; this run's own stay running.
    if (std::exchange(firstOpen_, false))
        if (const int interrupted = store_->MarkInterrupted(); interrupted != 0) {
            Log("WARNING: Archive: " + std::to_string(interrupted) + " batch(es) cut short by an earlier run " +
                "marked interrupted");
            // Their records wait in the outbox like those of a save.
            if (options_.saved) options_.saved();
        }
}

void TWriter::Retain() {
    try {
        const TRetained step =
            store_->RetainStep({options_.utcMsNow(), options_.keepDays, options_.maxBytes, options_.published});
        if (removed_.removed == 0) removedSince_ = Clock::now();
        removed_.removed += step.removed;
        removed_.unpublished += step.unpublished;
        if (step.more) {
            // A long pass says what it removed as it goes, so that even a
            // kill leaves a trace of it.
            if (Clock::now() - removedSince_ >= kTellRemovedEvery) LogRemoved();
            return;
        }
        retainFailing_ = false;
    } catch (const TArchiveError& e) {
        if (e.Damaged()) {
            checkNext_ = true;
            Failed(e.what());
        } else if (!std::exchange(retainFailing_, true)) {
            Log(FailureLine(std::string(e.what()) + "; tried again at the next hourly retention"));
        }
    }
    LogRemoved();
    nextRetain_ = Clock::now() + options_.retainEvery;
}

void TWriter::LogRemoved() {
    const TRetained removed = std::exchange(removed_, {});
    if (removed.removed == 0) return;
    const std::string line = "Archive: " + std::to_string(removed.removed) + " old batch(es) removed";
    if (removed.unpublished == 0) return Log("INFO: " + line);
    Log("WARNING: " + line + " to keep within [Archive] MaxMiB, " + std::to_string(removed.unpublished) +
        " of them not yet published");
}

bool TWriter::SaveWaiting(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    try {
        // A file removed or replaced under the open handle would take the
        // saves where nobody can see them.
        if (store_ && (!identity_ || toolkit::IdentityOf(store_->Path()) != identity_))
            Failed("archive " + store_->Path().string() + ": the file was removed while in use; a new one is made");
        if (!store_) Open();
        lock.lock();
        bool queued = false;
        while (!waiting_.empty()) {
            TWaiting next = waiting_.front();
            lock.unlock();
            next.record.id = IdOf(next.seq);
            queued = store_->Save(next.record) || queued;
            lock.lock();
            if (!waiting_.empty() && waiting_.front().version == next.version) waiting_.pop_front();
        }
        if (queued && options_.saved) {
            lock.unlock();
            options_.saved();
            lock.lock();
        }
    } catch (const TArchiveError& e) {
        if (e.Damaged()) checkNext_ = true;
        Failed(e.what());
        lock.lock();
        return false;
    }
    if (failing_) {
        failing_ = false;
        const size_t lost = std::exchange(lostWhileFailing_, 0);
        Log("INFO: Archive " + store_->Path().string() + " writes again" +
            (lost != 0 ? "; " + std::to_string(lost) + " batch record(s) were lost meanwhile" : ""));
    }
    return true;
}

void TWriter::Run() {
    std::unique_lock lock(mutex_);
    Clock::time_point retryAt{};
    while (true) {
        const bool work = !waiting_.empty() || Clock::now() >= nextRetain_;
        const bool held = failing_ && Clock::now() < retryAt && !finish_;
        if (work && !held) {
            saving_ = true;
            // What waits is saved first; retention goes a step at a time
            // between saves, and never at the stop.
            if (!SaveWaiting(lock)) {
                retryAt = Clock::now() + options_.retryEvery;
            } else if (Clock::now() >= nextRetain_ && !finish_) {
                retaining_ = true;
                lock.unlock();
                Retain();
                lock.lock();
                retaining_ = Clock::now() >= nextRetain_;
            }
            saving_ = false;
            ++attempts_;
            drained_.notify_all();
            if (finish_) break;
            continue;
        }
        if (finish_) break;
        // Asleep until a record comes, the next attempt after a failure, or
        // the next retention.
        awaitsRecord_ = !failing_;
        wake_.wait_until(lock, work ? retryAt : nextRetain_,
                         [&] { return finish_ || (!failing_ && !waiting_.empty()); });
        awaitsRecord_ = false;
    }
    // A pass cut short by the stop says what it removed so far.
    LogRemoved();
    if (!waiting_.empty()) Log("# Archive: " + std::to_string(waiting_.size()) + " batch record(s) not saved at stop");
    store_.reset();
}

}  // namespace archive
