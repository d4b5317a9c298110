/*
 * Registers a copy of SQLite's default VFS as the new default; its open swaps a file's method
 * table for a copy whose sync counts the call, then passes it on.
 */
#include "countedsyncs.h"

#include <stdexcept>

namespace publishtest {

TCountedSyncs::TCountedSyncs() : base_(sqlite3_vfs_find(nullptr)), vfs_(*base_) {
    vfs_.zName = "counted-syncs";
    vfs_.pAppData = this;
    vfs_.xOpen = Open;
    if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) throw std::runtime_error("cannot register the counting VFS");
}

TCountedSyncs::~TCountedSyncs() {
    sqlite3_vfs_unregister(&vfs_);
    // Registering the base again with 1 makes it the default once more.
    sqlite3_vfs_register(base_, 1);
}

// The file is the base file system's own: only its methods are put in front.
int TCountedSyncs::Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<TCountedSyncs*>(vfs->pAppData);
    const int rc = self->base_->xOpen(self->base_, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !file->pMethods) return rc;
    std::lock_guard lock(self->mutex_);
    // Files with the same method table share one entry; map nodes never move, so pointers to
    // earlier entries survive later inserts.
    auto [it, made] = self->methods_.try_emplace(file->pMethods, TMethods{*file->pMethods, file->pMethods, self});
    if (made) it->second.methods.xSync = Sync;
    file->pMethods = &it->second.methods;
    return rc;
}

int TCountedSyncs::Sync(sqlite3_file* file, int flags) {
    // The cast holds because methods is the first member of TMethods.
    const auto* methods = reinterpret_cast<const TMethods*>(file->pMethods);
    ++methods->counter->syncs_;
    return methods->own->xSync(file, flags);
}

}  // namespace publishtest
