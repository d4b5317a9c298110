#include "wholefile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {
namespace {

// Writes TEXT at the end of the open FD; a failed write cuts the file back.
bool WriteOrTakeBack(int fd, std::string_view text) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) return false;
    if (WriteAll(fd, text)) return true;
    while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {}
    return false;
}

bool WriteAndClose(int fd, std::string_view text) {
    if (fd < 0) return false;
    const bool written = WriteOrTakeBack(fd, text);
    return ::close(fd) == 0 && written;
}

}  // namespace

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool AppendWhole(const std::filesystem::path& file, std::string_view text) {
    return WriteAndClose(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666), text);
}

bool ReplaceWhole(const std::filesystem::path& file, std::string_view text) {
    return WriteAndClose(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), text);
}

}  // namespace toolkit
