// Files the instrument reads and writes: read whole, written whole or not at all, with fixed modes
// whatever the umask, and never through a symbolic link planted in a
// file's place.
//
// A write cut short (a full disk, a file size limit) is taken back: the file
// is cut to the length it had before, so a later write never runs into the
// remains of a failed one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace toolkit {

enum class ReadOutcome { Missing, Read, Failed };

// Adds the bytes of FILE to BYTES. Anything but a regular file fails, and it
// is opened without waiting, so a pipe put where the file belongs cannot hang
// the reader. A read that fails part-way fails the whole read.
ReadOutcome ReadWhole(const std::filesystem::path& file, std::string& bytes);

// Adds TEXT at the end of FILE, creating it (mode 0644) when missing; false
// when it could not be added whole (the file then keeps its old length) or
// when FILE is a symbolic link.
bool AppendWhole(const std::filesystem::path& file, std::string_view text);

// Makes FILE anew with TEXT as its whole content: whatever had the name (a
// file, a link) is removed and a new file of mode 0644 created in its place;
// false when it could not be written whole (the file is then left empty).
bool CreateWhole(const std::filesystem::path& file, std::string_view text);

// Makes TEXT the whole content of FILE in one step: the text is written to
// a new file beside it, put on disk and renamed over FILE, so a reader sees
// the old or the new content whole and never an empty file. A symbolic link
// is written through: the file it leads to is the one replaced, in its own
// folder. The new file keeps the old one's mode and, where the process may,
// its owner; a file made anew gets mode 0644. A file with no write bit for
// anyone, or anything but a regular file, is never replaced. False when the
// file was not replaced (it is then as it was, and no other file is left).
bool ReplaceFile(const std::filesystem::path& file, std::string_view text);

// Makes FOLDER with mode 0755 when it is missing (its parent must be
// there); true when FOLDER is a folder afterwards.
bool MakeFolder(const std::filesystem::path& folder);

}  // namespace toolkit
