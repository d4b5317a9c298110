// An individuals chart with its moving-range chart (Shewhart's X-mR chart):
// one result's value batch after batch, the limits estimated from the
// moving range, and the Western Electric rules' breaks.
#pragma once

#include "archive/record.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace batches {

// d2 of a moving range of two, and D4 of its chart.
inline constexpr double kD2 = 1.128;
inline constexpr double kD4 = 3.267;

// The limits of an individuals chart: the centre line at the mean of the
// values, sigma from the average moving range (MR-bar / d2).
struct TControlLimits {
    double centre = 0;
    double movingRange = 0;  // MR-bar, the mean of |x[i] - x[i-1]|
    double sigma = 0;
    double Upper() const { return centre + 3 * sigma; }
    double Lower() const { return centre - 3 * sigma; }
    double MovingRangeUpper() const { return kD4 * movingRange; }
};

// The limits of VALUES, in their order; nothing for fewer than two (no
// moving range).
std::optional<TControlLimits> LimitsOf(std::span<const double> values);

// Per value, the Western Electric rules it breaks under LIMITS, in rising
// order (a point may break several):
//   1: the point is beyond 3 sigma;
//   2: two of the last three points (this one among them) beyond 2 sigma on
//      its side;
//   3: four of the last five (this one among them) beyond 1 sigma on its
//      side;
//   4: it is the eighth or later of a row on one side of the centre line
//      (a point on the line ends the row).
// "Beyond" is strictly beyond; near the start the windows hold the points
// there are.
std::vector<std::vector<int>> RulesBroken(std::span<const double> values, const TControlLimits& limits);

// One batch on the chart.
struct TControlPoint {
    int64_t id = 0;
    archive::TWallTime start;
    int32_t value = 0;
    int32_t level = 0;  // its class's threshold
    int32_t batchClass = 0;
    std::optional<int32_t> movingRange;  // from the batch before it; none for the first
    std::vector<int> rules;              // the rules it breaks
};

struct TControlChart {
    archive::Which result = archive::T1;
    std::vector<TControlPoint> points;  // in start order
    TControlLimits limits;
};

// The chart of RESULT over RECORDS (in start order; those without the
// result are left out), its limits from BASELINE's records where given, else
// from its own. Nothing where the limits' records hold fewer than two values.
std::optional<TControlChart> ControlChartOf(const std::vector<archive::TBatchRecord>& records, archive::Which result,
                                            const std::vector<archive::TBatchRecord>* baseline = nullptr);
// The same of the records RECORDS points at, its limits from its own.
std::optional<TControlChart> ControlChartOf(const std::vector<const archive::TBatchRecord*>& records,
                                            archive::Which result);

}  // namespace batches
