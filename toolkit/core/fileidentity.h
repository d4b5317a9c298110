// Which file a path names: two looks at the same path that give the same
// identity saw the same file, neither removed nor replaced in between
// (fileidentity.cpp for POSIX: device and inode; fileidentity_win.cpp its
// Windows twin: the volume's serial number and the file's index).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace toolkit {

struct FileIdentity {
    uint64_t volume = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Nothing when nothing is there or it cannot be looked at.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

}  // namespace toolkit
