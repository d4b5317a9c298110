/*
 * Follows one batch at a time from the monitor's events and hands copies of its state on through
 * sink_. BatchStarted opens the record, Ticked and ChartStepped fill it, and Ticked also decides
 * when it ends; results may still change it afterwards, as revisions. Everything goes out through
 * Hand under the batch's seq_. With an archive, sink_ is the keeper's own writer, which works on
 * another thread; otherwise it is the caller's sink. Stop closes the running batch and cuts the
 * sink, after which Hand does nothing.
 */
#include "archive/keeper.h"

#include "kordavo_u/kordavo_u.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/paths.h"

#include <utility>

namespace archive {

using kordavo_u::LOGWRITE;

namespace {

constexpr uint8_t kIdle = 0;
// A tick with this code is left out of the record's codes and does not end the batch.
constexpr uint8_t kReadFailed = 255;
constexpr size_t kTicksReserved = 2400;  // two minutes
constexpr size_t kStepsReserved = 600;

// A refused value costs only a warning: ReadPositiveInteger gives its reason in WHY, and the start
// goes on.
int Setting(const toolkit::TIniFile& ini, const char* key, int def) {
    std::string why;
    const int value = ini.ReadPositiveInteger("Archive", key, def, why);
    if (!why.empty()) LOGWRITE("WARNING: " + why + ", the archive uses " + std::to_string(def));
    return value;
}

}  // namespace

std::optional<TArchiveSettings> ReadArchiveSettings(const toolkit::TIniFile& ini) {
    TArchiveSettings s;
    const std::string path = ini.ReadString("Archive", "Path", kDefaultPath);
    if (path.empty()) return std::nullopt;
    s.path = toolkit::FullPath(path);
    s.keepDays = Setting(ini, "KeepDays", s.keepDays);
    s.maxMiB = Setting(ini, "MaxMiB", s.maxMiB);
    return s;
}

TKeeper::TKeeper(const TArchiveSettings& settings, std::function<int32_t()> range, std::function<int64_t()> utcMsNow,
                 std::function<void()> saved)
    : range_(std::move(range)), utcMsNow_(std::move(utcMsNow)) {
    TWriterOptions options;
    options.path = settings.path;
    options.keepDays = settings.keepDays;
    // Widened before the shift, because the default 5120 MiB is 5368709120 bytes, more than 32
    // bits hold.
    options.maxBytes = int64_t{settings.maxMiB} << 20;
    // The writer's thread sees the wall clock as of the last hand-over.
    handedUtcMs_ = utcMsNow_();
    // The lambda holds this keeper's address, so the writer must be gone before the keeper is; the
    // destructor's Stop sees to it. Relaxed order is enough, as the time stands alone and guards
    // no other data.
    options.utcMsNow = [this] { return handedUtcMs_.load(std::memory_order_relaxed); };
    options.retryEvery = settings.retryEvery;
    options.retainEvery = settings.retainEvery;
    options.published = settings.published;
    options.saved = std::move(saved);
    writer_ = std::make_unique<TWriter>(std::move(options));
    sink_ = writer_.get();
}

TKeeper::TKeeper(TRecordSink& sink, std::function<int32_t()> range, std::function<int64_t()> utcMsNow)
    : range_(std::move(range)), utcMsNow_(std::move(utcMsNow)), sink_(&sink) {}

TKeeper::~TKeeper() { Stop(); }

void TKeeper::Hand() {
    if (!sink_) return;  // stopped
    handedUtcMs_.store(utcMsNow_(), std::memory_order_relaxed);
    sink_->Put(seq_, batch_);
}

// The outcome and the end time are set before Hand, so the record goes out complete.
void TKeeper::End(Outcome outcome) {
    running_ = false;
    batch_.outcome = outcome;
    batch_.end = LocalWallTime(utcMsNow_());
    Hand();
}

void TKeeper::BatchStarted(const monitor::TBatchStart& start) {
    // Must come before seq_ grows, or the old batch would go out under the new one's number.
    if (running_) End(Outcome::Restarted);
    ++seq_;
    running_ = true;
    mixerOn_ = discharged_ = false;
    handedMs_ = 0;
    lastCode_ = start.batchClass;
    batch_ = TBatchRecord{};
    batch_.start = LocalWallTime(utcMsNow_());
    batch_.batchClass = start.batchClass;
    batch_.codes = std::to_string(start.batchClass);
    batch_.order = start.order;
    batch_.recipe = start.recipe;
    batch_.state = start.state;
    batch_.volume = start.volume;
    batch_.level = start.level;
    batch_.time1 = start.time1;
    batch_.time2 = start.time2;
    // Read once, at the start: a later change of the range does not reach this record.
    batch_.range = range_();
    // Reserved after the fresh record is in place, so that the first 2400 ticks append without
    // reallocating.
    batch_.ticks.reserve(kTicksReserved);
    batch_.steps.reserve(kStepsReserved);
    Hand();
}

void TKeeper::Ticked(uint32_t ms, uint8_t code, bool mixer, double plant, int32_t) {
    // Comes before the running test, so the writer's lines reach the log between batches too.
    if (writer_ && writer_->HasLines()) LogWriterLines();
    if (!running_) return;
    // The curve spans the chart; a batch that goes on after the chart is
    // full keeps its codes and its end, and its record stays the size of a
    // chart's.
    if (!batch_.chartFull) batch_.ticks.push_back({ms, static_cast<float>(plant)});
    // Only changes are kept: a batch of class 3 whose ticks read 3, 3, 255, 4 has the codes "3 4".
    if (code != kReadFailed && code != lastCode_) {
        batch_.codes += ' ' + std::to_string(code);
        lastCode_ = code;
    }
    mixerOn_ |= mixer;
    // The order decides the outcome: a discharge whose tick also finds the mixer off, or the code
    // idle, still counts as discharged. The mixer ends a batch only after it was seen running.
    if (discharged_) return End(Outcome::Discharged);
    if (mixerOn_ && !mixer) return End(Outcome::MixerOff);
    if (code == kIdle) return End(Outcome::EndedWithoutDischarge);
    // Measured from the last periodic hand-over: after one at 5020 ms the next comes with the
    // first tick at 10020 ms or later.
    if (ms - handedMs_ >= kCheckpointMs) {
        handedMs_ = ms;
        Hand();
    }
}

void TKeeper::ChartStepped(uint32_t ms, int32_t displayed, bool full) {
    // A slider moved once the chart is full starts the chart again: the
    // record's curve stays the one that filled it.
    if (!running_ || batch_.chartFull) return;
    batch_.steps.push_back({ms, displayed});
    // The step that fills the chart is itself kept; later ones are turned away above.
    batch_.chartFull = full;
}

void TKeeper::ResultTaken(int which, const std::string& text, int32_t value, uint32_t seconds, bool taken) {
    // Before the first batch there is no record a result could belong to.
    if (seq_ == 0) return;
    batch_.results[size_t(which)] = TResult{text, value, seconds, taken};
    // Discharge ends the batch once its tick is kept.
    if (running_) {
        // Only marked here; the next Ticked adds its tick and then ends the batch.
        discharged_ |= which == T2;
        return;
    }
    // After the end: a discharge seen after all ends the batch there.
    if (which == T2) {
        batch_.outcome = Outcome::Discharged;
        batch_.end = LocalWallTime(utcMsNow_());
    }
    Revise();
}

void TKeeper::ResultDelivered(int which, const std::string& text) {
    std::optional<TResult>& result = batch_.results[size_t(which)];
    // The text must match, so a delivery of an earlier result does not mark the one that has
    // replaced it.
    if (seq_ == 0 || !result || result->taken || result->text != text) return;
    result->taken = true;
    // While the batch runs, its next hand-over carries the change.
    if (!running_) Revise();
}

void TKeeper::Revise() {
    ++batch_.revision;
    Hand();
}

// Order matters: End needs sink_ to hand over the last record, Finish comes before the last lines
// are taken, and only then may the writer go. A second call returns at once.
void TKeeper::Stop() {
    if (!sink_) return;
    if (running_) End(Outcome::Stopped);
    sink_ = nullptr;
    if (!writer_) return;
    writer_->Finish();
    LogWriterLines();
    writer_.reset();
}

void TKeeper::Drain() {
    if (!writer_) return;
    writer_->Drain();
    LogWriterLines();
}

void TKeeper::LogWriterLines() {
    for (const std::string& line : writer_->TakeLines()) LOGWRITE(line);
}

}  // namespace archive
