// The Windows twin of folderlock.cpp: a byte-range lock on the lock file,
// held through a handle that stays open for the rest of the process's life.
// Windows lets go of it when the process ends however it ends. A lock
// belongs to its handle, so a second LockForLife in the same process is
// refused as another process's would be.
#include "folderlock.h"

#include <windows.h>

namespace toolkit {

FolderLock LockForLife(const std::filesystem::path& file) {
    // OPEN_ALWAYS makes the file or opens the one another process just made.
    // The file gets its folder's inherited ACL; a link in its place is
    // opened as itself and refused.
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FolderLock::Failed;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(h);
        return FolderLock::Failed;
    }
    OVERLAPPED at{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return FolderLock::Held;
    const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(h);
    return busy ? FolderLock::Busy : FolderLock::Failed;
}

}  // namespace toolkit
