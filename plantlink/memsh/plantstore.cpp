/*
 * Gives the plant a handle on the mapped variable store. Create and Open pass their mapping
 * function through Mapped, which builds an object only on kOk; that object owns the mapping until
 * its destructor unmaps it. Define fills the table slot after slot, while Put and Get first turn
 * an identifier into its slot.
 */
#include "plantlink/memsh/plantstore.h"

#include "plantlink/memsh/codes.h"

#include <cstring>

namespace memsh {

std::unique_ptr<PlantStore> PlantStore::Mapped(int32_t (*map)(const std::string&, Mapping&), int32_t* result) {
    Mapping m;
    const int32_t status = map(StoreName(), m);
    if (result) *result = status;
    return status == kOk ? std::unique_ptr<PlantStore>(new PlantStore(m)) : nullptr;
}

std::unique_ptr<PlantStore> PlantStore::Create(int32_t* result) { return Mapped(CreateStore, result); }

std::unique_ptr<PlantStore> PlantStore::Open(int32_t* result) { return Mapped(MapStore, result); }

bool PlantStore::Remove() { return RetireStore(StoreName()); }

PlantStore::~PlantStore() { Unmap(mapping_); }

int32_t PlantStore::Define(std::string_view name, uint32_t size) {
    if (name.empty() || name.size() >= kNameCapacity || name.find('\0') != name.npos || size < 1 || size > kMaxSize)
        return 0;
    if (int32_t ident = Ident(name); ident > 0) return Size(ident) == size ? ident : 0;
    Store& s = *mapping_.store;
    uint32_t count = s.count.load(std::memory_order_acquire);
    if (count >= kMaxVariables) return 0;
    Slot& slot = s.table[count];
    std::memset(slot.name, 0, kNameCapacity);
    std::memcpy(slot.name, name.data(), name.size());
    slot.size = size;
    // Raised only once name and size are written: the release lets a reader that acquires the new
    // count see a filled slot.
    s.count.store(count + 1, std::memory_order_release);
    s.generation.fetch_add(1, std::memory_order_acq_rel);
    // One more than the table index, so 0 stays free for failure: with a count of 2 the variable
    // fills table[2] and gets 3.
    return static_cast<int32_t>(count + 1);
}

int32_t PlantStore::Ident(std::string_view name) const {
    if (name.size() >= kNameCapacity) return 0;
    // The length check leaves at least one zero byte behind the name.
    char key[kNameCapacity] = {};
    std::memcpy(key, name.data(), name.size());
    return FindIdent(*mapping_.store, key);
}

uint32_t PlantStore::Size(int32_t ident) const {
    Slot* slot = SlotOf(*mapping_.store, ident);
    return slot ? slot->size : 0;
}

int32_t PlantStore::Put(int32_t ident, const void* bytes, size_t n) {
    Slot* slot = SlotOf(*mapping_.store, ident);
    if (!slot) return kUnknownIdent;
    return WriteSlot(*slot, bytes, n);
}

int32_t PlantStore::Get(int32_t ident, void* out) const {
    Slot* slot = SlotOf(*mapping_.store, ident);
    if (!slot) return kUnknownIdent;
    return ReadSlot(*slot, out);
}

}  // namespace memsh
