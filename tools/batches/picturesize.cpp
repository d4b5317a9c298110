/*
 * Turns the --size text into a checked pixel size, or into the defaults when the option is absent.
 */
#include "tools/batches/picturesize.h"

#include <charconv>

namespace batches {

TPixels SizeOf(const Args& args) {
    const auto text = args.Value(kSizeOption.name);
    if (!text) return {};
    TPixels size;
    const char* end = text->data() + text->size();
    auto [x, ec] = std::from_chars(text->data(), end, size.width);
    bool good = ec == std::errc() && x != end && *x == 'x';
    if (good) {
        // The height must run to the end of the text, so 800x600px is refused, and so is 800x with
        // no digits after it.
        const auto [last, ec2] = std::from_chars(x + 1, end, size.height);
        good = ec2 == std::errc() && last == end;
    }
    if (!good || size.width < 300 || size.height < 200 || size.width > 10000 || size.height > 10000)
        throw TUsageError("malformed --size '" + *text + "': give WIDTHxHEIGHT in pixels, 300x200 to 10000x10000");
    return size;
}

}  // namespace batches
