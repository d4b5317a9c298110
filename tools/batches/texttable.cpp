/*
 * Collects rows and prints them with their columns aligned. Add makes the cells printable as they
 * come in, so Write measures the same text it prints; all rows must be added before Write, as a
 * column's width depends on every one.
 */
#include "tools/batches/texttable.h"

#include "tools/batches/printable.h"

#include <algorithm>

namespace batches {

namespace {

// Characters, not bytes: "°" takes one column.
size_t Width(const std::string& text) {
    // Continuation bytes of UTF-8 have the form 10xxxxxx and are not counted: "°" is C2 B0 and
    // counts once.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void TTextTable::Add(std::vector<std::string> row) {
    for (std::string& cell : row) MakePrintable(cell);
    rows_.push_back(std::move(row));
}

void TTextTable::Write(std::ostream& out) const {
    std::vector<size_t> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length; the widths grow to the longest.
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
    }
    for (const auto& row : rows_) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) line += "  ";
            line += row[i] + std::string(widths[i] - Width(row[i]), ' ');
        }
        // For a line of blanks alone the search gives npos, and npos + 1 is 0, so the whole line
        // is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
    }
}

}  // namespace batches
