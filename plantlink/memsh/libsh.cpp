// The stand-in for the plant's libsh: the instrument's side of the variable
// store. One link per process, used from one thread.
//
// An identifier stands for a variable's name and the size it had when the
// name was resolved, not for a place in one store: when the plant removes
// its store and makes it again, perhaps with the variables in another order,
// each identifier finds its name in the new store. While no store is there
// every read and write answers kNoStore, and the name is looked for again at
// most every kLookAgain.
//
// A name removed without the plant's mark (rm in /dev/shm, a plant that
// crashed and made its store anew) leaves the mapping whole but orphaned: at
// most every kLookAtName (and kCallsPerClock calls) a call checks that the
// name still stands for the mapped object, and every write checks it first.
// The call that finds it gone or replaced answers kNoStore, which the caller
// reports as a failed transfer, and the next call takes the store of the
// name: a refused write is written again there, never into the orphan.
#include "plantlink/libsh.h"

#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/guard.h"
#include "plantlink/memsh/mapping.h"
#include "plantlink/memsh/system.h"

#include <chrono>
#include <cstring>

namespace {

using namespace memsh;
using Clock = std::chrono::steady_clock;

constexpr int32_t kMaxIdents = 256;
constexpr auto kLookAgain = std::chrono::milliseconds(100);
constexpr int64_t kLookAtName = 1'000'000'000;  // ns
// Calls between two readings of the clock for that look: a reading costs
// about a third of a whole read, and the instrument makes dozens of calls a
// second.
constexpr uint32_t kCallsPerClock = 16;

struct Binding {
    char name[kNameCapacity];
    uint32_t size;  // as defined when the name was resolved
    Slot* slot;     // the variable in the mapping of EPOCH, or nullptr
    uint32_t epoch;
    uint32_t generation;  // the store's definitions when it was looked up
};

struct Link {
    bool open = false;   // from MemShOpen to MemShClose
    Mapping mapping;     // no store while absent
    uint32_t epoch = 0;  // counts mappings
    Clock::time_point lastLook{};
    int64_t nameLook = 0;  // CoarseNow() when the name was last checked
    uint32_t calls = 0;    // since the clock was last read
    int32_t count = 0;
    Binding bindings[kMaxIdents];
};

Link theLink;

// One call's work inside the guard.
struct Call {
    Binding* binding;
    void* buffer;
    const char* text;
    int32_t status;
    bool letGo;  // the store was retired or shrank
};

// A store is mapped: the one mapped before, or the one of the name now.
bool Attached() {
    Link& link = theLink;
    if (link.mapping.store) return true;
    const Clock::time_point now = Clock::now();
    if (link.lastLook != Clock::time_point{} && now - link.lastLook < kLookAgain) return false;
    link.lastLook = now;
    if (MapStore(StoreName(), link.mapping) != kOk) return false;
    ++link.epoch;
    link.nameLook = CoarseNow();
    return true;
}

void Detach() {
    Unmap(theLink.mapping);
    theLink.lastLook = {};
}

// True when, at its look of the second, the mapped store's name turns out
// removed or standing for another object. A write looks every time: writes
// are few, and a result must never land in a store the plant no longer reads.
bool NameLeft(bool lookNow) {
    Link& link = theLink;
    if (!link.mapping.store) return false;
    if (!lookNow) {
        if (++link.calls < kCallsPerClock) return false;
        link.calls = 0;
    }
    const int64_t now = CoarseNow();
    if (!lookNow && now - link.nameLook < kLookAtName) return false;
    link.nameLook = now;
    return !StillNamed(StoreName(), link.mapping);
}

// The call's variable in the mapped store, or nullptr with the status set.
Slot* Bound(Call& call) {
    Link& link = theLink;
    Store& store = *link.mapping.store;
    if (!Usable(store)) {
        call.letGo = true;
        return nullptr;
    }
    Binding& b = *call.binding;
    const uint32_t generation = store.generation.load(std::memory_order_acquire);
    if (b.epoch != link.epoch || (!b.slot && b.generation != generation)) {
        const int32_t at = FindIdent(store, b.name);
        b.slot = at > 0 ? &store.table[at - 1] : nullptr;
        b.epoch = link.epoch;
        b.generation = generation;
    }
    if (!b.slot) call.status = kUnknownIdent;
    else if (b.slot->size != b.size) call.status = kSizeChanged;
    else return b.slot;
    return nullptr;
}

// A store that shrank during the copy may have handed zeroes: the copy
// counts only if the store is still whole after it. BUFFER gets exactly the
// variable's size, never more: the caller's buffer is made for that size.
void ReadCall(void* arg) {
    auto& call = *static_cast<Call*>(arg);
    Slot* slot = Bound(call);
    if (!slot) return;
    alignas(8) char bytes[kMaxSize];
    call.status = ReadSlot(*slot, bytes);
    if (!Usable(*theLink.mapping.store)) call.letGo = true;
    else if (call.status == kOk) std::memcpy(call.buffer, bytes, slot->size < kMaxSize ? slot->size : kMaxSize);
}

// A text goes in whole with its NUL, or not at all: one that does not fit
// is refused rather than cut short.
void WriteCall(void* arg) {
    auto& call = *static_cast<Call*>(arg);
    if (Slot* slot = Bound(call)) {
        const size_t length = strnlen(call.text, slot->size);
        call.status = length < slot->size ? WriteSlot(*slot, call.text, length) : kTooLong;
    }
    if (!Usable(*theLink.mapping.store)) call.letGo = true;
}

void ResolveCall(void* arg) {
    auto& call = *static_cast<Call*>(arg);
    Link& link = theLink;
    Store& store = *link.mapping.store;
    if (!Usable(store)) {
        call.letGo = true;
        return;
    }
    const int32_t at = FindIdent(store, call.text);
    if (at <= 0) return;
    for (int32_t i = 0; i < link.count; ++i) {
        if (std::strncmp(link.bindings[i].name, call.text, kNameCapacity) == 0) {
            call.status = i + 1;
            return;
        }
    }
    if (link.count == kMaxIdents) return;
    Binding& b = link.bindings[link.count];
    std::memcpy(b.name, store.table[at - 1].name, kNameCapacity);
    b.name[kNameCapacity - 1] = '\0';
    b.slot = &store.table[at - 1];
    b.size = b.slot->size;
    b.epoch = link.epoch;
    b.generation = store.generation.load(std::memory_order_acquire);
    call.status = ++link.count;
}

// Runs OP for CALL on the store of the name. A store that was retired or
// shrank (SIGBUS, or its end marker gone) is let go and the name looked up
// again at once, for this call. One whose name was removed without notice
// is let go, and this call answers ABSENT.
int32_t Run(Call& call, void (*op)(void*), int32_t absent) {
    if (NameLeft(op == WriteCall)) {
        Detach();
        return absent;
    }
    for (int round = 0; round < 2; ++round) {
        if (!Attached()) return absent;
        call.letGo = false;
        Mapping& m = theLink.mapping;
        if (Guarded(m.store, m.bytes, op, &call) && !call.letGo) return call.status;
        Detach();
    }
    return absent;
}

Binding* BindingOf(int32_t ident) {
    return ident >= 1 && ident <= theLink.count ? &theLink.bindings[ident - 1] : nullptr;
}

// A read into BUFFER or a write of TEXT, whichever is given.
int32_t Transfer(int32_t ident, void* buffer, const char* text, void (*op)(void*)) {
    if (!theLink.open) return kNotOpen;
    Binding* binding = BindingOf(ident);
    if (!binding) return kUnknownIdent;
    if (!buffer && !text) return kBadArgument;
    Call call{binding, buffer, text, kOk, false};
    return Run(call, op, kNoStore);
}

}  // namespace

// The plant's library registers its clients by their executable path; the
// stand-in has no client registry and only needs the store.
extern "C" int32_t MEMSH_CALL MemShOpen(const char* /*executablePath*/) {
    Link& link = theLink;
    if (link.open) return 1;
    Mapping mapping;
    if (int32_t result = MapStore(StoreName(), mapping); result != kOk) return result;
    link = Link{};
    link.open = true;
    link.mapping = mapping;
    link.epoch = 1;
    link.nameLook = CoarseNow();
    return 1;
}

extern "C" int32_t MEMSH_CALL MemShGetIdentVarName(const char* name) {
    if (!theLink.open) return kIdentNotOpen;
    if (!name) return kIdentUnknown;
    Call call{nullptr, nullptr, name, kIdentUnknown, false};
    return Run(call, ResolveCall, kIdentUnknown);
}

extern "C" int32_t MEMSH_CALL MemShReadVar(int32_t ident, void* buffer) {
    return Transfer(ident, buffer, nullptr, ReadCall);
}

extern "C" int32_t MEMSH_CALL MemShWriteVar(int32_t ident, const char* text) {
    return Transfer(ident, nullptr, text, WriteCall);
}

extern "C" int32_t MEMSH_CALL MemShClose(void) {
    if (!theLink.open) return 0;
    Unmap(theLink.mapping);
    theLink.open = false;
    theLink.count = 0;
    return 1;
}
