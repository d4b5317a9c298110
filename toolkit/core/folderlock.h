// One process per working folder: an advisory lock on a file in it, held
// for the rest of the process's life and let go by the system when the
// process ends however it ends, so a crash leaves no stale lock behind.
#pragma once

#include <filesystem>

namespace toolkit {

enum class FolderLock {
    Held,    // this process holds it now
    Busy,    // another process holds it
    Failed,  // the lock file could not be made or opened
};

// Takes the lock on FILE, making it (mode 0644) when missing; a symbolic
// link in its place is not followed.
FolderLock LockForLife(const std::filesystem::path& file);

}  // namespace toolkit
