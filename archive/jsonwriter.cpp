/*
 * Builds JSON by appending to one string, never going back over what is written. Keys, values and
 * opening brackets go through Next, which decides from separate_ whether a comma is due, and from
 * the innermost entry of lined_ whether a line break is. Open and Close keep lined_ as a stack, so
 * their calls must pair. Texts pass through PutString, which repairs and escapes them; numbers go
 * through std::to_chars, which ignores the locale.
 */
#include "archive/jsonwriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace archive {

namespace {

// The length of the well-formed UTF-8 sequence at the front of TEXT, or 0.
size_t Utf8Length(std::string_view text) {
    // TEXT must not be empty; PutString's loop sees to that.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return 1;
    size_t length = 4;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte: no overlong form, no surrogate
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range depends on the lead: E0 80 80 is refused as overlong, ED A0 80
        // as a surrogate, F4 90 80 80 as beyond U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

void PutString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const size_t length = Utf8Length(text);
        const char c = text[0];
        if (length == 0) {
            // Only one byte is dropped, so reading resumes at the very next one: E2 41 gives
            // U+FFFD and then 'A'.
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '"';
}

template <typename Value>
void PutNumber(std::string& out, Value value) {
    // A 64-bit integer needs at most 20 characters, sign included, so the conversion cannot run
    // out of room.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

template <typename Value, typename... Form>
void PutFloating(std::string& out, Value value, Form... form) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[400];  // any double in fixed form with up to 80 decimals: 309 digits, the point and those
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, form...);
    // More decimals than the buffer holds make to_chars fail, and null goes out in place of a
    // cut-off number.
    if (ec == std::errc()) out.append(text, end);
    else out += "null";
}

}  // namespace

// For {"a":1,"b":2} separate_ is false after the brace, false again after each key and true after
// each value, so the one comma falls before "b".
void TJsonWriter::Next() {
    if (separate_) out_ += ',';
    separate_ = true;
    if (!lined_.empty() && lined_.back()) out_ += '\n';
}

TJsonWriter& TJsonWriter::Open(char bracket, bool lined) {
    Next();
    out_ += bracket;
    lined_.push_back(lined);
    // The first member or element takes no comma.
    separate_ = false;
    return *this;
}

TJsonWriter& TJsonWriter::Close(char bracket) {
    // An object or array must be open here, or lined_ has no last entry.
    if (lined_.back()) out_ += '\n';
    lined_.pop_back();
    out_ += bracket;
    // The closed object or array is itself a value, so what follows it needs a comma.
    separate_ = true;
    return *this;
}

TJsonWriter& TJsonWriter::Key(std::string_view key) {
    Next();
    PutString(out_, key);
    out_ += ':';
    separate_ = false;
    return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view text) {
    Next();
    PutString(out_, text);
    return *this;
}

TJsonWriter& TJsonWriter::Integer(long long value) {
    Next();
    PutNumber(out_, value);
    return *this;
}

TJsonWriter& TJsonWriter::Integer(unsigned long long value) {
    Next();
    PutNumber(out_, value);
    return *this;
}

// Kept as a float on purpose: 0.1f goes out as 0.1, where widening it to double first would give
// 0.10000000149011612.
TJsonWriter& TJsonWriter::Number(float value) {
    Next();
    PutFloating(out_, value);
    return *this;
}

TJsonWriter& TJsonWriter::Number(double value) {
    Next();
    PutFloating(out_, value);
    return *this;
}

TJsonWriter& TJsonWriter::Number(double value, int decimals) {
    Next();
    PutFloating(out_, value, std::chars_format::fixed, decimals);
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
    Next();
    out_ += value ? "true" : "false";
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    Next();
    out_ += "null";
    return *this;
}

// Copies members as text, without parsing their values. With {"a":1,"b":[2,3],"c":4}, FROM 1 and
// TO 2, the first comma ends member 0, the one inside the brackets is passed over at depth 1, the
// next ends member 1, and "b":[2,3] is appended. A FROM past the last member writes nothing.
TJsonWriter& TJsonWriter::Members(std::string_view object, size_t from, size_t to) {
    // The members are split at the commas outside their texts, arrays and
    // objects.
    size_t member = 0, begin = 1, depth = 0;
    bool text = false, escaped = false;
    for (size_t i = 1; i < object.size() && member < to; ++i) {
        // From FROM to the end: the rest of the object, whole (a batch's
        // record is some 48 kB).
        if (member == from && to == std::string_view::npos && i == begin) {
            // One Next is enough here, as the commas between the remaining members come along with
            // the copied text.
            const size_t end = object.find_last_of('}');
            if (end != std::string_view::npos && end > begin) {
                Next();
                out_.append(object.substr(begin, end - begin));
            }
            return *this;
        }
        const char c = object[i];
        if (text) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // text.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') text = false;
            continue;
        }
        if (c == '"') {
            text = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (depth != 0 && (c == '}' || c == ']')) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == '}')) {
            // The length test keeps an empty object from adding a stray comma.
            if (member >= from && i > begin) {
                Next();
                out_.append(object.substr(begin, i - begin));
            }
            ++member;
            begin = i + 1;
        }
    }
    return *this;
}

}  // namespace archive
