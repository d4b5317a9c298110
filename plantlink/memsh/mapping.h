// Mapping the variable store's shared-memory object into this process.
#pragma once

#include "plantlink/memsh/layout.h"

#include <cstdint>
#include <string>

namespace memsh {

struct Mapping {
    Store* store = nullptr;
    size_t bytes = 0;
};

// Maps an existing store: kOk, kOpenMissing, kOpenNotStore or kOpenFailed.
int32_t MapStore(const std::string& name, Mapping& out);

// Makes the store if it is not there (mode 0660) and maps it; a valid store
// of that name is kept as it is. Same results as MapStore.
int32_t CreateStore(const std::string& name, Mapping& out);

void Unmap(Mapping& mapping);

}  // namespace memsh
