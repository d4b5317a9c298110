/*
 * Follows one series at a time by its key; each SumUp moves the time of the last line, which paces
 * both the next summary and the quiet end.
 */
#include "publish/repeats.h"

namespace publish {

bool TRepeats::Happened(const std::string& key, Clock::time_point now) {
    if (inSeries_ && key == key_) {
        ++count_;
        if (now - said_ >= kSummaryEvery) SumUp(now);
        return false;
    }
    // Sums up under the old key, so it comes before key_ changes.
    End();
    inSeries_ = true;
    key_ = key;
    said_ = now;
    return true;
}

void TRepeats::Look(Clock::time_point now, bool quiet) {
    if (!inSeries_ || now - said_ < kSummaryEvery) return;
    if (count_ != 0) SumUp(now);
    else if (quiet) inSeries_ = false;
}

void TRepeats::End() {
    SumUp(Clock::now());
    inSeries_ = false;
}

void TRepeats::SumUp(Clock::time_point now) {
    if (count_ != 0) sumUp_(key_, count_);
    count_ = 0;
    said_ = now;
}

}  // namespace publish
