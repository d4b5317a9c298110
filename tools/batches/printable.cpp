#include "tools/batches/printable.h"

#include <algorithm>

namespace batches {

namespace {

bool Control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

std::string Printable(std::string text) {
    if (std::none_of(text.begin(), text.end(), Control)) return text;
    constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        if (!Control(c)) {
            shown += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
    }
    return shown;
}

}  // namespace batches
