// Rows of text in aligned columns, for a terminal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace batches {

class TTextTable {
public:
    explicit TTextTable(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    // Each column as wide as its widest cell in characters, two blanks
    // between columns, no blanks at the end of a line.
    void Write(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace batches
