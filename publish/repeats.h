// A failure that may repeat the same way, logged as the plant reads' are:
// the first of a series is said, the same again is counted and summed up at
// most once a minute, and a different one ends the series (its count said
// first), so that a failure of every second never fills the log.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace publish {

class TRepeats {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kSummaryEvery = std::chrono::minutes(1);

    // SUMUP logs COUNT repetitions of the series' KEY.
    explicit TRepeats(std::function<void(const std::string& key, size_t count)> sumUp) : sumUp_(std::move(sumUp)) {}

    // KEY happened at NOW: true when it begins a series (the caller says it),
    // false when it repeats the series' own and was counted.
    bool Happened(const std::string& key, Clock::time_point now);
    // Sums up what was counted, once a minute has passed since the series'
    // last line; QUIET: the series ends instead when nothing was counted.
    void Look(Clock::time_point now, bool quiet);
    // Sums up what was counted, and ends the series.
    void End();
    // Something was counted and not yet summed up.
    bool Repeating() const { return count_ != 0; }

private:
    void SumUp(Clock::time_point now);

    std::function<void(const std::string&, size_t)> sumUp_;
    bool inSeries_ = false;
    std::string key_;
    size_t count_ = 0;
    Clock::time_point said_{};
};

}  // namespace publish
