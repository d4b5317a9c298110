// CSV as RFC 4180 has it, safe to open in a spreadsheet.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace batches {

// What a column holds. A number is written as it is. A text that begins
// with '=', '+', '-', '@', a tab or a carriage return gets a leading
// apostrophe, so that a spreadsheet shows it as text and never runs it as a
// formula (the plant's texts come from anyone who can name a recipe).
enum class CsvKind : uint8_t { Text, Number };

// One row: a field that holds a comma, a quote or a line break is quoted,
// its quotes doubled; the row ends with CR LF. KINDS says what each column
// holds; a column beyond it holds text.
std::string CsvRow(std::span<const std::string> fields, std::span<const CsvKind> kinds = {});

}  // namespace batches
