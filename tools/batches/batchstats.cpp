/*
 * StatsOf passes once over the batches, adding each result's value and seconds to running sums,
 * and turns the sums into summaries at the end. No values are kept, so the deviation comes from
 * the sum and the sum of squares.
 */
#include "tools/batches/batchstats.h"

#include <algorithm>
#include <cmath>

namespace batches {

namespace {

// One quantity's running sums.
struct TSums {
    int64_t count = 0, sum = 0, min = 0, max = 0;
    double squares = 0;

    void Add(int64_t v) {
        min = count == 0 ? v : std::min(min, v);
        max = count == 0 ? v : std::max(max, v);
        ++count;
        sum += v;
        squares += double(v) * double(v);
    }
    archive::TSummary Summary() const {
        archive::TSummary s{count, 0, std::nullopt, min, max};
        if (count == 0) return s;
        const double n = double(count);
        s.mean = double(sum) / n;
        // The sample deviation, from two values on: 2 and 4 give squares 20, sum 6 and mean 3, so
        // (20 - 18) / 1 = 2 and its root 1.41. Rounding can take the difference just below zero,
        // hence the max before the root.
        if (count > 1) s.deviation = std::sqrt(std::max(0.0, (squares - double(sum) * s.mean) / (n - 1)));
        return s;
    }
};

}  // namespace

archive::TGroupStats StatsOf(const std::vector<archive::TBatchRecord>& batches) {
    archive::TGroupStats stats;
    std::array<TSums, 3> values, seconds;
    for (const archive::TBatchRecord& b : batches) {
        ++stats.batches;
        stats.discharged += archive::Discharged(b);
        bool above = false;
        for (size_t w = 0; w < 3; ++w) {
            if (!b.results[w]) continue;
            values[w].Add(b.results[w]->value);
            seconds[w].Add(b.results[w]->seconds);
            const bool over = b.results[w]->value > b.level;
            stats.results[w].above += over;
            above = above || over;
        }
        // Once per batch, however many of its results lie above.
        stats.above += above;
    }
    for (size_t w = 0; w < 3; ++w) {
        stats.results[w].value = values[w].Summary();
        stats.results[w].seconds = seconds[w].Summary();
    }
    return stats;
}

}  // namespace batches
