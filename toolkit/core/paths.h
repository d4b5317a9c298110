// Turning the system's Windows-style names into full paths.
//
// Names are written with backslashes ("data\kordavo.log"); relative names are
// expanded against the process's working directory. A name that begins with
// a backslash ("\mixsys\consist\kordavo.ini") stands on the root of the
// working directory's drive; that root is a parameter so that tests can put
// such files in a folder of their own.
#pragma once

#include <filesystem>
#include <string_view>

namespace toolkit {

// The root of the working directory's drive ("/" on POSIX).
std::filesystem::path DriveRoot();

// The full path of NAME: backslashes become separators, a leading separator
// means "on ROOT", anything else is relative to the working directory.
std::filesystem::path FullPath(std::string_view name, const std::filesystem::path& root = DriveRoot());

// The file a write through NAME lands in: NAME itself, or the file its
// symbolic links lead to (which need not exist yet).
std::filesystem::path WriteTarget(std::filesystem::path name);

}  // namespace toolkit
