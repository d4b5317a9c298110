// The variable store's layout in shared memory, and the sequence-counter
// protocol that keeps every read and write of a variable whole.
//
// A writer makes the variable's counter odd, stores the bytes and makes it
// even again; a reader copies the bytes between two equal even readings of
// the counter. Readers give up after a short time and report the variable
// busy, so a writer that died mid-write cannot hang them; the next writer
// takes such a variable over after a longer wait and repairs it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace memsh {

inline constexpr uint32_t kMagic = 0x4853454Du;  // "MESH"
inline constexpr uint32_t kLayoutVersion = 1;
inline constexpr size_t kNameCapacity = 64;  // names of up to 63 bytes
inline constexpr size_t kMaxVariables = 64;
inline constexpr size_t kMaxSize = 64;  // bytes of the largest variable
inline constexpr size_t kWords = kMaxSize / sizeof(uint64_t);

struct Slot {
    std::atomic<uint32_t> seq;
    uint32_t size;  // 1, 8 or 64
    char name[kNameCapacity];
    std::atomic<uint64_t> data[kWords];
};

struct Store {
    std::atomic<uint32_t> magic;  // written last when the store is made
    uint32_t version;
    std::atomic<uint32_t> generation;  // counts definitions
    std::atomic<uint32_t> count;       // slots in use, from the first
    Slot table[kMaxVariables];
};

static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

// The shared-memory object's name: MEMSH_STORE, or "/kordavo-plant".
std::string StoreName();

// True when the mapping of BYTES bytes holds a store of this layout.
bool IsStore(const Store* store, size_t bytes);

// The variable IDENT (1-based), or nullptr.
Slot* SlotOf(Store& store, int32_t ident);
int32_t FindIdent(const Store& store, const char* name);

// Copies the variable's SIZE bytes to OUT; kOk or kBusy.
int32_t ReadSlot(const Slot& slot, void* out);
// Stores N bytes (N ≤ size) and zeroes the rest of the variable; kOk.
int32_t WriteSlot(Slot& slot, const void* bytes, size_t n);

}  // namespace memsh
