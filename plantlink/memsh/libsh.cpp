// The stand-in for the plant's libsh: the instrument's side of the variable
// store. One link per process.
#include "plantlink/libsh.h"

#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/mapping.h"

#include <cstring>

namespace {

memsh::Mapping theLink;

memsh::Slot* LinkedSlot(int32_t ident, int32_t& status) {
    if (!theLink.store) {
        status = memsh::kNotOpen;
        return nullptr;
    }
    memsh::Slot* slot = memsh::SlotOf(*theLink.store, ident);
    status = slot ? memsh::kOk : memsh::kUnknownIdent;
    return slot;
}

}  // namespace

// The plant's library registers its clients by their executable path; the
// stand-in has no client registry and only needs the store.
extern "C" int32_t MEMSH_CALL MemShOpen(const char* /*executablePath*/) {
    if (theLink.store) return 1;
    int32_t result = memsh::MapStore(memsh::StoreName(), theLink);
    return result == memsh::kOk ? 1 : result;
}

extern "C" int32_t MEMSH_CALL MemShGetIdentVarName(const char* name) {
    if (!theLink.store) return memsh::kIdentNotOpen;
    if (!name) return memsh::kIdentUnknown;
    return memsh::FindIdent(*theLink.store, name);
}

extern "C" int32_t MEMSH_CALL MemShReadVar(int32_t ident, void* buffer) {
    int32_t status;
    memsh::Slot* slot = LinkedSlot(ident, status);
    if (!slot) return status;
    if (!buffer) return memsh::kBadArgument;
    return memsh::ReadSlot(*slot, buffer);
}

extern "C" int32_t MEMSH_CALL MemShWriteVar(int32_t ident, const char* text) {
    int32_t status;
    memsh::Slot* slot = LinkedSlot(ident, status);
    if (!slot) return status;
    if (!text) return memsh::kBadArgument;
    // A text: at most size - 1 bytes, so the variable always ends in NUL.
    return memsh::WriteSlot(*slot, text, strnlen(text, slot->size - 1));
}

extern "C" int32_t MEMSH_CALL MemShClose(void) {
    if (!theLink.store) return 0;
    memsh::Unmap(theLink);
    return 1;
}
