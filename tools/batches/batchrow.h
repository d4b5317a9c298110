// A batch as one row of text: the columns of a listing.
#pragma once

#include "archive/record.h"
#include "tools/batches/csv.h"

#include <array>
#include <string>
#include <vector>

namespace batches {

inline constexpr std::array<const char*, 12> kBatchColumns = {"id",    "start",  "end", "class", "order", "recipe",
                                                              "state", "volume", "t1",  "t2",    "t3",    "outcome"};

// What each of kBatchColumns holds: the id and the class are numbers, the
// rest texts (a result as the plant got it, "-2°/5s", is a text).
inline constexpr std::array<CsvKind, 12> kBatchKinds = {CsvKind::Number, CsvKind::Text, CsvKind::Text, CsvKind::Number,
                                                        CsvKind::Text,   CsvKind::Text, CsvKind::Text, CsvKind::Text,
                                                        CsvKind::Text,   CsvKind::Text, CsvKind::Text, CsvKind::Text};

// The cells under kBatchColumns: times in ISO 8601 with the batch's offset
// (no end while it runs), each result as handed to the plant (empty when
// none was taken), the outcome with " (chart full)" when the chart filled.
std::vector<std::string> BatchRow(const archive::TBatchRecord& record);

std::vector<std::string> BatchHeader();

}  // namespace batches
