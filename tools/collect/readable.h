// Files the collector is given by name (the broker's password, its CA):
// looked at before a library takes them, so that a failure names the file
// and the reason, not the library's "invalid arguments".
#pragma once

#include <filesystem>
#include <string>

namespace collect {

// Why FILE cannot be read ("Permission denied", "No such file or
// directory", "it is a folder"); empty when it can.
std::string WhyUnreadable(const std::filesystem::path& file);

}  // namespace collect
