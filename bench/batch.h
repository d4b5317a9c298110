// One batch of the measurement scenario, as bench/measure-run plays it on the
// plant simulator: 20 s long; the consistency ramps 0 -> 90 in 8 s, 90 -> 40
// in the next 8 s and holds; batch code 3 from the start, 128 (discharge) at
// 17 s, 0 (idle) at 19 s. Batches follow back to back.
#pragma once

#include <cmath>
#include <cstdint>

namespace bench {

inline constexpr double kBatchSeconds = 20;

// The plant's consistency SECONDS after the first batch started.
inline double BatchConsistency(double seconds) {
    const double t = std::fmod(seconds, kBatchSeconds);
    if (t < 8) return 90 * t / 8;
    if (t < 16) return 90 - 50 * (t - 8) / 8;
    return 40;
}

// The plant's batch code SECONDS after the first batch started.
inline uint8_t BatchCode(double seconds) {
    const double t = std::fmod(seconds, kBatchSeconds);
    return t < 17 ? 3 : t < 19 ? 128 : 0;
}

}  // namespace bench
