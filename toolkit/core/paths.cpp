/*
 * Builds normalised full paths from names and follows symbolic links to where a write lands; file
 * system errors yield fallback paths.
 */
#include "paths.h"

#include <string>

namespace toolkit {
namespace {

constexpr int kMaxLinks = 40;  // as the system's own path lookup allows

}  // namespace

std::filesystem::path DriveRoot() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return std::filesystem::path("/");
    return cwd.root_path();
}

std::filesystem::path FullPath(std::string_view name, const std::filesystem::path& root) {
    std::string text(name);
#ifndef _WIN32
    for (char& c : text)
        if (c == '\\') c = '/';
#endif
    std::filesystem::path p(text);
    // With root /r, "\a\..\b" becomes /r/b; on Windows a name with a drive, such as "C:\a", skips
    // this.
    if (!text.empty() && (text.front() == '/' || text.front() == '\\') && !p.has_root_name()) {
        return (root / p.relative_path()).lexically_normal();
    }
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(p, ec);
    return (ec ? p : full).lexically_normal();
}

std::filesystem::path WriteTarget(std::filesystem::path name) {
    std::error_code ec;
    // A missing file is no symlink, so a dangling link ends at its absent target.
    for (int hop = 0; hop < kMaxLinks && std::filesystem::is_symlink(name, ec); ++hop) {
        const std::filesystem::path next = std::filesystem::read_symlink(name, ec);
        if (ec) break;
        // A relative link counts from its own folder: /a/l leading to ../b gives /a/../b.
        name = next.is_absolute() ? next : name.parent_path() / next;
    }
    return name;
}

}  // namespace toolkit
