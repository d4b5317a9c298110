// Rounding as the instrument does it everywhere: to the nearest whole
// number, an exact half going to the even neighbour.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace toolkit {

// The nearest whole number as a double (half to even).
inline double Nearest(double x) { return std::nearbyint(x); }

// The nearest whole number when it is finite and fits in 32 bits.
inline std::optional<int32_t> NearestInt32(double x) {
    const double r = std::nearbyint(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;  // also NaN
    return static_cast<int32_t>(r);
}

}  // namespace toolkit
