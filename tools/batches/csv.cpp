#include "tools/batches/csv.h"

#include <string_view>

namespace batches {

namespace {

bool TakenForAFormula(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string CsvRow(std::span<const std::string> fields, std::span<const CsvKind> kinds) {
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        if (i > 0) row += ',';
        const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos;
        if (quoted) row += '"';
        if ((i >= kinds.size() || kinds[i] == CsvKind::Text) && TakenForAFormula(field)) row += '\'';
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
