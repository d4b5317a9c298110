// The variable store's layout in shared memory, and the sequence-counter
// protocol that keeps every read and write of a variable whole.
//
// A writer makes the variable's counter odd, naming itself as the holder in
// the same atomic step, stores the bytes and makes the counter even again; a
// reader copies the bytes between two equal even readings of the counter.
// Readers give up after a short time and report the variable busy, so a
// writer that died or stopped mid-write cannot hang them. The next writer
// takes a variable held odd over only when its holder's process is gone; a
// holder that is merely slow or stopped keeps it, and the write is busy.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace memsh {

inline constexpr uint32_t kMagic = 0x4853454Du;  // "MESH"
inline constexpr uint32_t kLayoutVersion = 2;
inline constexpr uint64_t kEndMark = 0x444E452D4853454Du;  // "MESH-END": no zero byte
inline constexpr size_t kNameCapacity = 64;                // names of up to 63 bytes
inline constexpr size_t kMaxVariables = 64;
inline constexpr size_t kMaxSize = 64;  // bytes of the largest variable
inline constexpr size_t kWords = kMaxSize / sizeof(uint64_t);

struct Slot {
    // Low 32 bits: the sequence counter, odd while a write is under way.
    // High 32 bits: the process id of the writer that last made it odd.
    std::atomic<uint64_t> seq;
    uint32_t size;  // 1, 8 or 64
    uint32_t reserved;
    char name[kNameCapacity];
    std::atomic<uint64_t> data[kWords];
};

struct Store {
    std::atomic<uint32_t> magic;  // written last when the store is made
    uint32_t version;
    std::atomic<uint32_t> generation;  // counts definitions
    std::atomic<uint32_t> count;       // slots in use, from the first
    // Set by the plant before it removes the store's name: whoever still has
    // it mapped looks for the store of that name again.
    std::atomic<uint32_t> retired;
    // 0 on POSIX; on Windows a stamp of the section's making, which tells it
    // from another section made under the same name (it has no inode).
    uint32_t reserved;
    Slot table[kMaxVariables];
    // kEndMark, at the very end: a store shrunk under its readers loses it
    // (the kernel zeroes or drops whatever lies past the new end).
    std::atomic<uint64_t> end;
};

static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

// The shared-memory object's name: MEMSH_STORE, or "/kordavo-plant"; on
// Windows the named section's, MEMSH_STORE or "Local\kordavo-plant"
// (mapping.cpp, mapping_win.cpp).
std::string StoreName();

// True when the mapping of BYTES bytes holds a store of this layout.
bool IsStore(const Store* store, size_t bytes);
// True while the store is whole and not retired. Touching a shrunk store
// raises SIGBUS: call it guarded (guard.h).
bool Usable(const Store& store);

// The variable IDENT (1-based), or nullptr.
Slot* SlotOf(Store& store, int32_t ident);
int32_t FindIdent(const Store& store, const char* name);

// Copies the variable's SIZE bytes to OUT; kOk or kBusy.
int32_t ReadSlot(const Slot& slot, void* out);
// Stores N bytes (N ≤ size) and zeroes the rest of the variable; kOk,
// kTooLong, or kBusy while another live writer holds the variable.
int32_t WriteSlot(Slot& slot, const void* bytes, size_t n);

// The two halves of a write. Hold makes the counter odd in this process's
// name and gives the counter value to hand to Release; kOk or kBusy.
int32_t Hold(Slot& slot, uint64_t& held);
// Stores the variable's words and makes the counter even again.
void Release(Slot& slot, uint64_t held, const uint64_t (&words)[kWords]);

}  // namespace memsh
