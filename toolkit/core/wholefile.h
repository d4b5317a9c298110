// Writes that land whole or not at all.
//
// A write cut short (a full disk, a file size limit) is taken back: the file
// is cut to the length it had before, so a later write never runs into the
// remains of a failed one.
#pragma once

#include <filesystem>
#include <string_view>

namespace toolkit {

// Writes every byte of TEXT to the open descriptor FD, going on after an
// interruption; false when the system took fewer bytes or failed.
bool WriteAll(int fd, std::string_view text);

// Adds TEXT at the end of FILE, creating it when missing; false when it
// could not be added whole (the file then keeps its old length).
bool AppendWhole(const std::filesystem::path& file, std::string_view text);

// Makes TEXT the whole content of FILE, creating it when missing; false when
// it could not be written whole (the file is then left empty).
bool ReplaceWhole(const std::filesystem::path& file, std::string_view text);

}  // namespace toolkit
