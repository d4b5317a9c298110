/*
 * Builds one CSV row, putting each field through the decimal mark, the quoting and the apostrophe
 * in that order.
 */
#include "tools/batches/csv.h"

#include <algorithm>
#include <string_view>

namespace batches {

namespace {

bool TakenForAFormula(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string CsvRow(std::span<const std::string> fields, std::span<const CsvKind> kinds, TCsvForm form) {
    const std::string special = {form.separator, '"', '\r', '\n'};
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool number = i < kinds.size() && kinds[i] == CsvKind::Number;
        std::string field = fields[i];
        // Done before the test for quotes, since the new mark may itself be the separator: with a
        // comma for both, 72.5 becomes 72,5 and must be quoted.
        if (number) std::replace(field.begin(), field.end(), '.', form.decimalMark);
        if (i > 0) row += form.separator;
        const bool quoted = field.find_first_of(special) != std::string::npos;
        if (quoted) row += '"';
        // Inside the quotes, so that it belongs to the field's text. Number columns are passed
        // over: -3 stays a number.
        if (!number && TakenForAFormula(field)) row += '\'';
        if (!quoted) {
            row += field;
            continue;
        }
        for (const char c : field) row += c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1);
        row += '"';
    }
    return row + "\r\n";
}

}  // namespace batches
