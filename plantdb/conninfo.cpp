/*
 * Gets the libpq connection string from a file or from the environment. A file is read whole, its
 * lines are cut down to the settings, and its mode is reported when the settings hold a password.
 * A failure to open or read it ends in one exception that names the file.
 */
#include "plantdb/conninfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace plantdb {

namespace {

[[noreturn]] void CannotRead(const std::filesystem::path& file, const std::string& why) {
    throw std::runtime_error("cannot read the connection settings in " + file.string() + ": " + why);
}

std::string WholeFile(const std::filesystem::path& file, struct stat& st) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) CannotRead(file, std::strerror(errno));
    std::string text;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // The cause is kept before close, which may change errno.
        const int error = S_ISDIR(st.st_mode) ? 0 : errno;
        ::close(fd);
        CannotRead(file, error == 0 ? "it is a folder" : std::strerror(error));
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            CannotRead(file, std::strerror(error));
        }
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return text;
}

// A keyword password=, or a URI's user:password@.
bool HoldsPassword(const std::string& text) {
    if (text.find("password") != std::string::npos) return true;
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos) return false;
    // "user:pw@host" holds a password; "user@host:5432" does not, its colon coming after the @. A
    // missing colon is npos, never below the @.
    const size_t at = text.find('@', scheme), colon = text.find(':', scheme + 3);
    return at != std::string::npos && colon < at;
}

}  // namespace

TConnInfo ReadConnInfo(const std::optional<std::filesystem::path>& file) {
    if (!file) {
        const char* text = std::getenv(kConnInfoVariable);
        return {text ? text : "", std::nullopt};
    }
    struct stat st {};
    std::istringstream in(WholeFile(*file, st));
    TConnInfo info;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // A # further along a line belongs to the setting and stays.
        if (first == std::string::npos || line[first] == '#') continue;
        info.text += (info.text.empty() ? "" : " ") + line.substr(first);
    }
    // Tested on the joined text, so a password in a comment line does not count. Mode 0640 is
    // reported, 0600 is not.
    if ((st.st_mode & 077) != 0 && HoldsPassword(info.text)) info.exposedMode = unsigned(st.st_mode & 07777);
    return info;
}

}  // namespace plantdb
