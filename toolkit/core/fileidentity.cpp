/*
 * Asks stat, which follows symbolic links, so a link gives its target's identity and a dangling
 * one nothing.
 */
#include "fileidentity.h"

#include <sys/stat.h>

namespace toolkit {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace toolkit
