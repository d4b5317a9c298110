// A plant's text as a terminal or a table cell may show it.
#pragma once

#include <string>

namespace batches {

// Writes each control character (0x00 to 0x1f and 0x7f) of TEXT as \x and
// two lower-case hex digits, "\x1b" for ESC: a descriptor can then neither
// retitle nor clear a terminal, nor overwrite what it shows. Every other
// byte is kept, so UTF-8 stays UTF-8; a text without one is left as it is.
void MakePrintable(std::string& text);

}  // namespace batches
