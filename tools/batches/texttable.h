// Rows of text in aligned columns, for a terminal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace batches {

// Its cells are shown as MakePrintable makes them: a control character of a plant's text
// reaches the terminal escaped.
class TTextTable {
public:
    explicit TTextTable(std::vector<std::string> header) { Add(std::move(header)); }
    void Add(std::vector<std::string> row);
    // Each column as wide as its widest cell in characters, two blanks
    // between columns, no blanks at the end of a line.
    void Write(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace batches
