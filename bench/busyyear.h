// A busy year of batches for the archive's measurements: 40 recipes, 5,000
// orders, about two minutes a batch (2,400 ticks, 600 chart steps), curves
// that rise to a peak and fall to a noisy plateau, most batches discharged.
#pragma once

#include "archive/record.h"

#include <cstdint>
#include <random>

namespace bench {

inline constexpr int kYearRecipes = 40;
inline constexpr int kYearOrders = 5000;
inline constexpr int64_t kYearMs = 365LL * 86'400'000;

// Batch NUMBER (0-based) of COUNT spread evenly over the year that ends at
// ENDUTCMS, id NUMBER + 1; the same NUMBER, COUNT, END and RNG state give
// the same batch.
archive::TBatchRecord YearBatch(int64_t number, int64_t count, int64_t endUtcMs, std::mt19937_64& rng);

}  // namespace bench
