// stats --capability: per group and class, how each result sits against the
// class's threshold as an upper limit, with sigma from the moving range as
// the control chart has it (controlchart.h).
#pragma once

#include "archive/queries.h"
#include "archive/record.h"
#include "tools/batches/listing.h"

#include <array>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace batches {

struct TResultCapability {
    int64_t count = 0;
    double mean = 0;              // from one on
    std::optional<double> sigma;  // mean moving range / 1.128, from two on
    // (level - mean) / 3 sigma: the threshold as an upper limit; none where
    // sigma is none or 0.
    std::optional<double> cpk;
    int64_t above = 0;  // values above the level
};

// The batches of one group of one class at one threshold level: a class
// whose level changed within the group gives a part for each level.
struct TCapability {
    std::string group;  // as stats names it
    int32_t batchClass = 0, level = 0;
    int64_t batches = 0;
    std::array<TResultCapability, 3> results;  // T1, T2, T3
};

// RECORDS (in start order) in parts by BY, then by class and level, in the
// order of their keys as stats orders its groups (SHIFTS as TFilter::shifts);
// each result's moving range runs over the part's batches in start order.
std::vector<TCapability> CapabilityOf(const std::vector<archive::TBatchRecord>& records, archive::GroupBy by,
                                      std::span<const int> shifts = {});

// The parts in FORMAT, CSV in DIALECT.
void WriteCapability(const std::vector<TCapability>& parts, const TGrouping& grouping, Format format, std::ostream& out,
                     const TCsvDialect& dialect = {});

}  // namespace batches
