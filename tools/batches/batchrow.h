// A batch as one row of text: the columns of a listing.
#pragma once

#include "archive/record.h"

#include <array>
#include <string>
#include <vector>

namespace batches {

inline constexpr std::array<const char*, 12> kBatchColumns = {"id",    "start",  "end", "class", "order", "recipe",
                                                              "state", "volume", "t1",  "t2",    "t3",    "outcome"};

// The cells under kBatchColumns: times in ISO 8601 with the batch's offset
// (no end while it runs), each result as handed to the plant (empty when
// none was taken), the outcome with " (chart full)" when the chart filled.
std::vector<std::string> BatchRow(const archive::TBatchRecord& record);

std::vector<std::string> BatchHeader();

}  // namespace batches
