/*
 * Converts plant variables between text and raw bytes, with the size alone choosing the form: one
 * byte is a whole number, the size of a double a number in the machine's own byte order, anything
 * else a zero-terminated text. Encoding checks first and fills the bytes last, so a refused text
 * leaves them as they were.
 */
#include "tools/plantsim/values.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace plantsim {

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    // from_chars does not accept a leading plus.
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    // Reaching the end of the text refuses "12.5s"; isfinite refuses "inf" and "nan", which
    // from_chars accepts.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::vector<uint8_t> EncodeNumber(double value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

bool EncodeValue(uint32_t size, const std::string& text, std::vector<uint8_t>& bytes, std::string& why) {
    if (size == 1) {
        double v = 0;
        // The range is tested before the cast, which is undefined for a double beyond int.
        if (!ParseNumber(text, v) || v < 0 || v > 255 || v != static_cast<int>(v)) {
            why = "a whole number from 0 to 255 is expected, not '" + text + "'";
            return false;
        }
        bytes = {static_cast<uint8_t>(v)};
        return true;
    }
    if (size == sizeof(double)) {
        double v = 0;
        if (!ParseNumber(text, v)) {
            why = "a decimal number is expected, not '" + text + "'";
            return false;
        }
        bytes = EncodeNumber(v);
        return true;
    }
    // The closing zero needs a byte: size 20 holds 19.
    if (text.size() + 1 > size) {
        why = "the text is longer than " + std::to_string(size - 1) + " bytes";
        return false;
    }
    bytes.assign(text.begin(), text.end());
    bytes.push_back(0);
    return true;
}

std::string DecodeValue(uint32_t size, const uint8_t* bytes) {
    if (size == 1) return std::to_string(bytes[0]);
    if (size == sizeof(double)) {
        double v;
        std::memcpy(&v, bytes, sizeof v);
        char text[64];
        // Without a precision to_chars writes the shortest text that reads back as the same
        // double.
        auto [end, ec] = std::to_chars(text, text + sizeof text, v);
        return ec == std::errc() ? std::string(text, end) : "?";
    }
    // strnlen stops at size if no zero is stored.
    return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace plantsim
