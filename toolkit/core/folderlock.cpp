#include "folderlock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {

FolderLock LockForLife(const std::filesystem::path& file) {
    // Two processes that start together may both find no file: the one
    // that loses the race to make it opens the winner's.
    int fd = -1;
    for (int round = 0; round < 2 && fd < 0; ++round) {
        fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) break;
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) ::fchmod(fd, 0644);  // whatever the umask
        else if (errno != EEXIST) break;
    }
    if (fd < 0) return FolderLock::Failed;
    // The descriptor stays open, and the lock with it, until the process ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FolderLock::Held;
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? FolderLock::Busy : FolderLock::Failed;
}

}  // namespace toolkit
