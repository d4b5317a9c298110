/*
 * Works out the limits of an individuals chart from one series of values and marks the points that
 * break its run rules. Both forms of ControlChartOf lead to ChartOf, which takes the limits from
 * LimitsOf, the broken rules from RulesBroken and joins them to the points. The limits may come
 * from other records than those charted. The records must be in start order, since moving ranges
 * and runs compare neighbours, and records without the result are passed over.
 */
#include "tools/batches/controlchart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace batches {

namespace {

// The side of the centre line VALUE lies beyond K sigma on: +1 above, -1
// below, 0 within.
int Beyond(double value, const TControlLimits& limits, double k) {
    // Strict on both sides: a value exactly on a limit, or with K 0 on the centre line, is within.
    if (value > limits.centre + k * limits.sigma) return 1;
    if (value < limits.centre - k * limits.sigma) return -1;
    return 0;
}

// Whether at least NEED of the last WINDOW values up to I, I among them, lie
// beyond K sigma on I's side.
bool RunOfZone(std::span<const double> values, size_t i, const TControlLimits& limits, double k, size_t need,
               size_t window) {
    const int side = Beyond(values[i], limits, k);
    if (side == 0) return false;
    size_t count = 0;
    // The window is cut short at the start of the series, which also keeps the unsigned index from
    // wrapping: with a window of 3, I = 0 looks at 0 alone and I = 5 at 3 to 5.
    for (size_t j = i + 1 - std::min(window, i + 1); j <= i; ++j) count += Beyond(values[j], limits, k) == side;
    return count >= need;
}

std::vector<const archive::TBatchRecord*> Pointers(const std::vector<archive::TBatchRecord>& records) {
    std::vector<const archive::TBatchRecord*> pointers;
    pointers.reserve(records.size());
    for (const archive::TBatchRecord& r : records) pointers.push_back(&r);
    return pointers;
}

std::vector<double> ValuesOf(const std::vector<const archive::TBatchRecord*>& records, archive::Which result) {
    std::vector<double> values;
    for (const archive::TBatchRecord* r : records)
        if (r->results[result]) values.push_back(r->results[result]->value);
    return values;
}

std::optional<TControlChart> ChartOf(const std::vector<const archive::TBatchRecord*>& records, archive::Which result,
                                     const std::vector<const archive::TBatchRecord*>& reference) {
    const std::vector<double> values = ValuesOf(records, result);
    // The same object for both means that the chart sets its own limits, so its values need not be
    // gathered twice.
    const auto limits = LimitsOf(&reference == &records ? values : ValuesOf(reference, result));
    if (!limits) return std::nullopt;
    TControlChart chart{result, {}, *limits};
    const std::vector<std::vector<int>> rules = RulesBroken(values, *limits);
    chart.points.reserve(values.size());
    for (const archive::TBatchRecord* r : records) {
        if (!r->results[result]) continue;
        TControlPoint point{r->id, r->start, r->results[result]->value, r->level, r->batchClass, std::nullopt, {}};
        if (!chart.points.empty()) point.movingRange = std::abs(point.value - chart.points.back().value);
        // The number of points so far is this point's index in VALUES and RULES, because ValuesOf
        // skips the same records as this loop.
        point.rules = rules[chart.points.size()];
        chart.points.push_back(std::move(point));
    }
    return chart;
}

}  // namespace

std::optional<TControlLimits> LimitsOf(std::span<const double> values) {
    if (values.size() < 2) return std::nullopt;
    double sum = values[0], ranges = 0;
    // Values 10, 12 and 11 give the sum 33 and the ranges 2 + 1, so the centre is 11 and the mean
    // range 3 / 2 = 1.5, there being one range fewer than values.
    for (size_t i = 1; i < values.size(); ++i) sum += values[i], ranges += std::abs(values[i] - values[i - 1]);
    TControlLimits limits;
    limits.centre = sum / double(values.size());
    limits.movingRange = ranges / double(values.size() - 1);
    limits.sigma = limits.movingRange / kD2;
    return limits;
}

std::vector<std::vector<int>> RulesBroken(std::span<const double> values, const TControlLimits& limits) {
    std::vector<std::vector<int>> rules(values.size());
    int side = 0;
    size_t row = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const int here = Beyond(values[i], limits, 0);
        // The length of the run on one side of the centre: a change of side starts again at 1, a
        // value on the centre line at 0. Rule 4 marks the eighth value of a run and each one after
        // it.
        row = here != 0 && here == side ? row + 1 : (here != 0 ? 1 : 0);
        side = here;
        if (Beyond(values[i], limits, 3) != 0) rules[i].push_back(1);
        // Rule 2 asks for two of three values beyond 2 sigma, rule 3 for four of five beyond 1
        // sigma, on the same side and with the marked value among them.
        if (RunOfZone(values, i, limits, 2, 2, 3)) rules[i].push_back(2);
        if (RunOfZone(values, i, limits, 1, 4, 5)) rules[i].push_back(3);
        if (row >= 8) rules[i].push_back(4);
    }
    return rules;
}

std::optional<TControlChart> ControlChartOf(const std::vector<archive::TBatchRecord>& records, archive::Which result,
                                            const std::vector<archive::TBatchRecord>* baseline) {
    const std::vector<const archive::TBatchRecord*> chosen = Pointers(records);
    // The same vector is passed twice on purpose, as ChartOf compares the addresses.
    if (!baseline) return ChartOf(chosen, result, chosen);
    return ChartOf(chosen, result, Pointers(*baseline));
}

std::optional<TControlChart> ControlChartOf(const std::vector<const archive::TBatchRecord*>& records,
                                            archive::Which result) {
    return ChartOf(records, result, records);
}

}  // namespace batches
