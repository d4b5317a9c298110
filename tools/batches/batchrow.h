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

// The numbers behind a row, for a spreadsheet: each result's value and
// seconds (empty when none was taken), the class's threshold level, 1 when a
// result lies above it (else 0), and start and end in the time zone of this
// process without offset ("2026-12-15 08:00:00", which a spreadsheet reads
// as a time).
inline constexpr std::array<const char*, 10> kWideColumns = {"t1_value",    "t1_seconds", "t2_value",  "t2_seconds",
                                                             "t3_value",    "t3_seconds", "threshold", "above",
                                                             "local_start", "local_end"};
inline constexpr std::array<CsvKind, 10> kWideKinds = {
    CsvKind::Number, CsvKind::Number, CsvKind::Number, CsvKind::Number, CsvKind::Number,
    CsvKind::Number, CsvKind::Number, CsvKind::Number, CsvKind::Text,   CsvKind::Text};
std::vector<std::string> WideRow(const archive::TBatchRecord& record);

// UTCMS in the time zone of this process, without offset: "2026-12-15 08:00:00".
std::string LocalText(int64_t utcMs);

// Whether any result of RECORD lies above its class's threshold level.
bool AboveThreshold(const archive::TBatchRecord& record);

}  // namespace batches
