// JSON text written as it goes, on one line (but for the arrays begun as
// lined): objects and arrays, their members in the order written. Texts go out in UTF-8 (bytes of a text that
// are not UTF-8 become U+FFFD) with quotes, backslashes and control
// characters escaped; numbers in the same form whatever the process's
// locale: integers whole, floating-point the shortest text that reads back
// as the same value, null for one JSON cannot carry.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace archive {

class TJsonWriter {
public:
    TJsonWriter& BeginObject() { return Open('{'); }
    TJsonWriter& EndObject() { return Close('}'); }
    TJsonWriter& BeginArray() { return Open('['); }
    // An array with each element on a line of its own and the closing
    // bracket on the line after them ("[\n1,\n2\n]", "[\n]"): a listing
    // that a reader can also take line by line.
    TJsonWriter& BeginLinedArray() { return Open('[', true); }
    TJsonWriter& EndArray() { return Close(']'); }
    // The name of the object's next member; its value follows.
    TJsonWriter& Key(std::string_view key);
    TJsonWriter& String(std::string_view text);
    template <std::integral Value>
    requires(!std::same_as<Value, bool>) TJsonWriter& Number(Value value) {
        if constexpr (std::is_signed_v<Value>) return Integer(static_cast<long long>(value));
        else return Integer(static_cast<unsigned long long>(value));
    }
    TJsonWriter& Number(float value);
    TJsonWriter& Number(double value);
    // VALUE rounded to DECIMALS (up to 80) digits after the point, all of
    // them written (63.00): for figures whose readers compare their text.
    TJsonWriter& Number(double value, int decimals);
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();
    // The members FROM up to TO (0 the first) of OBJECT, the text of a JSON
    // object, as members of the object being written.
    TJsonWriter& Members(std::string_view object, size_t from, size_t to = std::string_view::npos);

    const std::string& Text() const { return out_; }
    std::string Take() { return std::move(out_); }

private:
    TJsonWriter& Open(char bracket, bool lined = false);
    TJsonWriter& Close(char bracket);
    TJsonWriter& Integer(long long value);
    TJsonWriter& Integer(unsigned long long value);
    // Before a value or a key: the comma after the one before it.
    void Next();

    std::string out_;
    bool separate_ = false;    // what comes next is not the first of its object or array
    std::vector<bool> lined_;  // per object or array open, the innermost last: whether it is lined
};

}  // namespace archive
