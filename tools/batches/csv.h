// CSV as RFC 4180 has it.
#pragma once

#include <span>
#include <string>

namespace batches {

// One row: a field that holds a comma, a quote or a line break is quoted,
// its quotes doubled; the row ends with CR LF.
std::string CsvRow(std::span<const std::string> fields);

}  // namespace batches
