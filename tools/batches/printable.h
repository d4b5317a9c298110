// A plant's text as a terminal or a table cell may show it.
#pragma once

#include <string>

namespace batches {

// TEXT with each control character (0x00 to 0x1f and 0x7f) written as \x
// and two lower-case hex digits, "\x1b" for ESC: a descriptor can then
// neither retitle nor clear a terminal, nor overwrite what it shows. Every
// other byte is kept, so UTF-8 stays UTF-8.
std::string Printable(std::string text);

}  // namespace batches
