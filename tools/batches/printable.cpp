/*
 * Copies the text up to its first control character, appends the rest byte by byte with escapes,
 * and moves the result back in.
 */
#include "tools/batches/printable.h"

#include <algorithm>
#include <utility>

namespace batches {

void MakePrintable(std::string& text) {
    // Without the cast a UTF-8 byte such as 0xc3 would be negative where char is signed, and so be
    // escaped as a control character.
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    auto at = std::find_if(text.begin(), text.end(), control);
    if (at == text.end()) return;
    constexpr char kHex[] = "0123456789abcdef";
    std::string shown(text.begin(), at);
    for (; at != text.end(); ++at) {
        if (!control(*at)) {
            shown += *at;
            continue;
        }
        const auto byte = static_cast<unsigned char>(*at);
        shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
    }
    text = std::move(shown);
}

}  // namespace batches
