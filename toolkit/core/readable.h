// Whether a file a program is given by name can be read, looked at before a
// library takes it, so that a failure can name the file and the reason.
#pragma once

#include <filesystem>

namespace toolkit {

// 0 when FILE can be opened for reading; EISDIR for a folder; else the
// errno of the failed open (ENOENT, EACCES, ...).
int ReadError(const std::filesystem::path& file);

}  // namespace toolkit
