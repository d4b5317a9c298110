// Mapping the variable store's shared-memory object into this process.
#pragma once

#include "plantlink/memsh/layout.h"

#include <cstdint>
#include <string>

namespace memsh {

struct Mapping {
    Store* store = nullptr;
    size_t bytes = 0;
    // The object mapped, as the file system knows it.
    uint64_t device = 0;
    uint64_t inode = 0;
    // Windows: the section's handle, kept by the store's maker alone, so that
    // the name lives as long as the plant keeps its store.
    void* section = nullptr;
};

// Maps an existing store: kOk, kOpenMissing (also for a store being
// removed), kOpenNotStore, kOpenUnsafe (others may write it) or kOpenFailed.
int32_t MapStore(const std::string& name, Mapping& out);

// Makes the store if it is not there (mode 0660) and maps it. A valid store
// of that name that this user owns and others may not write is kept as it
// is; an object of the name that another user owns or that others may write
// is taken back (removed and made anew), or kOpenUnsafe when it cannot be.
// Otherwise the results of MapStore.
int32_t CreateStore(const std::string& name, Mapping& out);

// True while NAME still stands for the object MAPPING holds; false when the
// name is gone or stands for another object now. When the name cannot be
// looked at (no access, no descriptor left) it counts as the same object.
bool StillNamed(const std::string& name, const Mapping& mapping);

// Marks the store of that name retired, so that whoever has it mapped looks
// for the name again, and removes the name. False when there is no name.
bool RetireStore(const std::string& name);

void Unmap(Mapping& mapping);

// Whoever owns the object that has a store's name, to tell a person whose it
// is when it cannot be used.
struct Owner {
    uint32_t uid = 0;
    std::string user;      // empty when the uid has no name here
    bool mine = false;     // this process's effective user
    bool mayOpen = false;  // for reading and writing
};
// False when nothing has the name.
bool OwnerOf(const std::string& name, Owner& out);

}  // namespace memsh
