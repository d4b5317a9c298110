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

// The separator between fields and the decimal mark of numbers: RFC 4180's
// comma and point by default. A number is written with the point; the form
// puts its decimal mark in the point's place.
struct TCsvForm {
    char separator = ',';
    char decimalMark = '.';
};

// One row: a field that holds the separator, a quote or a line break is
// quoted, its quotes doubled; the row ends with CR LF. KINDS says what each
// column holds; a column beyond it holds text.
std::string CsvRow(std::span<const std::string> fields, std::span<const CsvKind> kinds = {}, TCsvForm form = {});

}  // namespace batches
