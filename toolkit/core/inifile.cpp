/*
 * Keeps the file as a list of lines without their ends and searches that list afresh on each read
 * or write, so comments, blank lines and order survive an edit. The constructor fills the list and
 * notes whether the file was missing, loaded or unreadable; Find locates section and key for the
 * readers and for WriteString; Text joins the lines again for UpdateFile. The views the parsing
 * helpers hand out point into the text they were given and hold only while it stays unchanged.
 */
#include "inifile.h"

#include "wholefile.h"

#include <charconv>

namespace toolkit {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only; other bytes, such as those of a UTF-8 umlaut, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// "[name]" (blanks allowed around and inside the brackets) → name.
bool SectionName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    // What follows the bracket is ignored: in "[ab] x" close is 3, so two characters from index 1
    // give "ab".
    name = Trim(line.substr(1, close - 1));
    return true;
}

bool IsComment(std::string_view line) {
    line = Trim(line);
    return !line.empty() && line.front() == ';';
}

// "key = value" → key and value, trimmed.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    if (IsComment(line)) return false;
    // The first equals sign splits, so "a=b=c" gives key "a" and value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

}  // namespace

bool ParseInt32(std::string_view text, int32_t& value) {
    // from_chars takes a minus but no plus, so the plus is dropped here; without the inner test
    // "+-5" would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Trailing characters ("12x") and overflow (2147483648) both fail, and value then keeps what
    // the caller put in it.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

TIniFile::TIniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {
    std::string bytes;
    const ReadOutcome outcome = ReadWhole(fileName_, bytes);
    if (outcome != ReadOutcome::Read) {
        source_ = outcome == ReadOutcome::Missing ? Source::Missing : Source::Unreadable;
        return;
    }
    source_ = Source::Loaded;
    std::string_view text = bytes;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        byteOrderMark_ = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final newline leaves nothing over, so it adds no empty line; a last line without one
        // is still taken.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.emplace_back(line);
    }
}

TIniFile::Found TIniFile::Find(std::string_view section, std::string_view key) const {
    Found f;
    bool inside = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (SectionName(lines_[i], name)) {
            if (inside) break;  // the first section of that name is the one used
            inside = SameName(name, section);
            if (inside) {
                f.sectionFound = true;
                f.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inside) continue;
        std::string_view k, v;
        if (KeyValue(lines_[i], k, v)) {
            // Past the heading only key lines move the end, so a new key lands before trailing
            // blanks and comments: for "[A]", "x=1", "", "[B]" it is 2.
            f.sectionEnd = i + 1;
            // Of duplicate keys the first counts.
            if (!f.keyFound && SameName(k, key)) {
                f.keyFound = true;
                f.keyLine = i;
            }
        }
    }
    return f;
}

bool TIniFile::SectionExists(std::string_view section) const { return Find(section, {}).sectionFound; }

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    Found f = Find(section, key);
    // A key present with no value gives an empty string, not def.
    if (!f.keyFound) return std::string(def);
    std::string_view k, v;
    KeyValue(lines_[f.keyLine], k, v);
    return std::string(v);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    int32_t value = def;
    // Absent and empty both arrive as "", which ParseInt32 refuses.
    if (!ParseInt32(ReadString(section, key, ""), value)) return def;
    return value;
}

int32_t TIniFile::ReadPositiveInteger(std::string_view section, std::string_view key, int32_t def,
                                      std::string& why) const {
    why.clear();
    const std::string text = ReadString(section, key, "");
    int32_t value = def;
    if (text.empty()) return def;
    const std::string setting = "[" + std::string(section) + "] " + std::string(key);
    if (!ParseInt32(text, value)) why = setting + "=" + text + " is not a whole number from 1 to 2147483647";
    else if (value < 1) why = setting + " " + std::to_string(value) + " is below 1";
    // A filled why doubles as the mark of failure: "0" parses but sets it, so def is returned.
    return why.empty() ? value : def;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Found f = Find(section, key);
    if (f.keyFound) {
        std::string_view k, v;
        KeyValue(lines_[f.keyLine], k, v);
        // Keeps the key as the file spells it but drops the blanks around the sign: "Key = 1"
        // becomes "Key=2".
        lines_[f.keyLine] = std::string(k) + "=" + std::string(value);
        return;
    }
    std::string line = std::string(key) + "=" + std::string(value);
    if (f.sectionFound) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(f.sectionEnd), line);
        return;
    }
    // A blank line sets the new section apart, unless the list is empty or already ends in one.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

std::string TIniFile::Text() const {
    std::string text = byteOrderMark_ ? std::string(kByteOrderMark) : std::string();
    for (const std::string& line : lines_) {
        text += line;
        // Lines read with a bare LF come out with CR LF, and a last line that had no end gains
        // one.
        text += "\r\n";
    }
    return text;
}

bool TIniFile::UpdateFile() const {
    // Only what was read can be written back whole.
    return source_ != Source::Unreadable && ReplaceFile(fileName_, Text());
}

}  // namespace toolkit
