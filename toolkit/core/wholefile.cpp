#include "wholefile.h"

#include "paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;
constexpr int kNameTries = 100;

// Writes every byte of TEXT to the open descriptor FD, going on after an
// interruption; false when the system took fewer bytes or failed.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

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

// A new file of FILE's name, opened for appending, with the fixed mode.
int CreateNew(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd >= 0) ::fchmod(fd, kFileMode);  // whatever the umask
    return fd;
}

// Gives the new file behind FD the owner and mode of the file it replaces;
// an owner the process may not give is left as it is.
bool KeepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Makes a rename in FOLDER durable. A file system that cannot sync a folder
// (EINVAL) or a folder the process may not open for reading has done all it
// can.
bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// The new file that replaces TARGET. It has no name while it is written
// where the file system allows (O_TMPFILE), so a process killed meanwhile
// leaves nothing behind; elsewhere it gets a unique name at once.
struct NewFile {
    int fd = -1;
    fs::path name;  // empty while it has none
};

// A name beside TARGET that nothing has: TARGET's name, the process and a
// count. Creating it exclusively makes it ours, never a link's target.
fs::path UniqueName(const fs::path& target) {
    static std::atomic<unsigned> made{0};
    return target.string() + "." + std::to_string(::getpid()) + "." + std::to_string(made++) + "~";
}

NewFile OpenNew(const fs::path& target) {
    NewFile file;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Naming it later goes through /proc, which a bare root may lack.
    if (::access("/proc/self/fd", X_OK) == 0) {
        file.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
        if (file.fd >= 0) return file;
    }
    for (int i = 0; i < kNameTries && file.fd < 0; ++i) {
        file.name = UniqueName(target);
        file.fd = ::open(file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (file.fd < 0 && errno != EEXIST) break;
    }
    if (file.fd < 0) file.name.clear();
    return file;
}

// Gives the file written so far its unique name beside TARGET.
bool Name(NewFile& file, const fs::path& target) {
    if (!file.name.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
    for (int i = 0; i < kNameTries; ++i) {
        const fs::path name = UniqueName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.name = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

ReadOutcome ReadWhole(const fs::path& file, std::string& bytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok ? ReadOutcome::Read : ReadOutcome::Failed;
}

bool AppendWhole(const fs::path& file, std::string_view text) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = CreateNew(file);
    return WriteAndClose(fd, text);
}

bool CreateWhole(const fs::path& file, std::string_view text) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return false;
    return WriteAndClose(CreateNew(file), text);
}

bool ReplaceFile(const fs::path& file, std::string_view text) {
    const fs::path target = WriteTarget(file);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT) return false;
    if (replacing && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0)) return false;

    NewFile temp = OpenNew(target);
    if (temp.fd < 0) return false;
    bool ok = replacing ? KeepOwnerAndMode(temp.fd, old) : ::fchmod(temp.fd, kFileMode) == 0;
    ok = ok && WriteAll(temp.fd, text);
    ok = ok && ::fsync(temp.fd) == 0;
    ok = ok && Name(temp, target);
    ok = (::close(temp.fd) == 0) && ok;
    ok = ok && std::rename(temp.name.c_str(), target.c_str()) == 0;
    if (!ok) {
        if (!temp.name.empty()) ::unlink(temp.name.c_str());
        return false;
    }
    return SyncFolder(target.parent_path());
}

bool MakeFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), kFolderMode) == 0) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, kFolderMode);  // whatever the umask
            ::close(fd);
        }
    }
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

}  // namespace toolkit
