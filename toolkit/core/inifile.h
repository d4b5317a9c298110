// INI text files as the instrument reads and writes them.
//
// Reading: section and key names match regardless of case, blanks around
// names and values are ignored, quotes around a value are kept, and an
// integer that is absent, empty or not a whole number yields the default.
// A leading UTF-8 byte-order mark is skipped. A missing file reads as empty,
// and so does one that is there but cannot be read (no permission, a folder).
//
// Writing: changes are kept in memory until UpdateFile(), which rewrites the
// whole file (every other section, key and comment kept, the byte-order mark
// too) in one step (ReplaceFile: a new file beside it and a rename), so the
// file on disk is always either the old or the new text. A symbolic link is
// written through: the file it leads to is the one replaced, in its own
// folder. The new file keeps the old one's mode and, where the process may,
// its owner; a file made anew gets mode 0644. Lines end with CR LF.
//
// A file that could not be read when it was opened, or that has no write
// bit for anyone, is never rewritten: UpdateFile() leaves it as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class TIniFile {
public:
    explicit TIniFile(std::filesystem::path fileName);

    const std::filesystem::path& FileName() const { return fileName_; }
    // True when the file was there and has been read.
    bool Loaded() const { return source_ == Source::Loaded; }
    // True when something is there but could not be read as a file (no
    // permission, a folder, a pipe, a loop of links).
    bool Unreadable() const { return source_ == Source::Unreadable; }

    // True when the file has a section of that name (keys or none).
    bool SectionExists(std::string_view section) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // A setting that must be a whole number of at least 1: DEF when absent
    // or empty. A value that is not such a number also yields DEF, and WHY
    // then says so for the caller's log ("[Section] Key=abc is not a whole
    // number from 1 to 2147483647", "[Section] Key 0 is below 1"); else WHY
    // is left empty.
    int32_t ReadPositiveInteger(std::string_view section, std::string_view key, int32_t def, std::string& why) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    // Puts the text on disk; false when the file could not be replaced
    // or may not be (the old file is then left as it was).
    bool UpdateFile() const;

private:
    // The file's text as UpdateFile() writes it.
    std::string Text() const;

    struct Found {
        bool sectionFound = false;
        size_t sectionEnd = 0;  // index just after the section's last key line
        bool keyFound = false;
        size_t keyLine = 0;
    };
    Found Find(std::string_view section, std::string_view key) const;

    enum class Source { Missing, Loaded, Unreadable };

    std::filesystem::path fileName_;
    Source source_ = Source::Missing;
    bool byteOrderMark_ = false;
    std::vector<std::string> lines_;
};

// A whole decimal number in the 32-bit range (an optional sign, then digits;
// the caller trims). False for anything else.
bool ParseInt32(std::string_view text, int32_t& value);

}  // namespace toolkit
