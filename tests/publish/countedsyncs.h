// SQLite's default file system with every sync of a file to the disk
// counted: the connections opened while it stands use it.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>

namespace publishtest {

class TCountedSyncs {
public:
    TCountedSyncs();
    // Only once every connection opened under it is closed.
    ~TCountedSyncs();
    TCountedSyncs(const TCountedSyncs&) = delete;
    TCountedSyncs& operator=(const TCountedSyncs&) = delete;

    size_t Syncs() const { return syncs_.load(); }

private:
    // A file's methods with its sync counted, in front of its own.
    struct TMethods {
        sqlite3_io_methods methods;
        const sqlite3_io_methods* own;
        TCountedSyncs* counter;
    };
    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags);
    static int Sync(sqlite3_file* file, int flags);

    sqlite3_vfs* const base_;
    sqlite3_vfs vfs_;
    std::mutex mutex_;
    std::map<const sqlite3_io_methods*, TMethods> methods_;  // by the file's own
    std::atomic<size_t> syncs_{0};
};

}  // namespace publishtest
