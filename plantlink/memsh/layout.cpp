/*
 * Reads and writes variables in shared memory without a lock that a dead process could keep
 * forever. ReadSlot copies a variable and keeps the copy only if its seq word did not change
 * meanwhile; WriteSlot prepares the words, takes the slot with Hold and stores them with Release.
 * Both sides wait through Patient, each with its own time limit. Counts and sizes come from memory
 * that other processes write, so they are checked or capped before they index anything.
 */
#include "plantlink/memsh/layout.h"

#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/system.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace memsh {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kReadPatience = std::chrono::milliseconds(2);
constexpr auto kWritePatience = std::chrono::milliseconds(20);
constexpr int kSpinsBeforeClock = 64;

// Rounds up to whole words: size 1 gives 1, size 64 gives 8, which is kWords.
size_t WordsOf(uint32_t size) { return (size + sizeof(uint64_t) - 1) / sizeof(uint64_t); }

// A slot's seq word: the counter below, the holder's process id above.
uint32_t Counter(uint64_t word) { return static_cast<uint32_t>(word); }
int32_t Holder(uint64_t word) { return static_cast<int32_t>(word >> 32); }
uint64_t Word(uint32_t counter, int32_t holder) {
    return static_cast<uint64_t>(static_cast<uint32_t>(holder)) << 32 | counter;
}

// Waits out a busy counter: spins a little, then yields until PATIENCE has
// passed since START. False when the time is up.
bool Patient(int& spins, Clock::time_point& start, Clock::duration patience) {
    if (spins < kSpinsBeforeClock) {
        ++spins;
        return true;
    }
    // The clock is first read after 64 spins, so a short wait costs no clock call and START means
    // nothing before then.
    if (spins == kSpinsBeforeClock) {
        ++spins;
        start = Clock::now();
    }
    std::this_thread::yield();
    return Clock::now() - start < patience;
}

}  // namespace

bool IsStore(const Store* store, size_t bytes) {
    // The size test comes before any field is touched, and the acquire load of magic makes the
    // version written before it visible.
    return store && bytes >= sizeof(Store) && store->magic.load(std::memory_order_acquire) == kMagic &&
           store->version == kLayoutVersion && store->end.load(std::memory_order_acquire) == kEndMark;
}

bool Usable(const Store& store) {
    return store.retired.load(std::memory_order_acquire) == 0 && store.end.load(std::memory_order_acquire) == kEndMark;
}

Slot* SlotOf(Store& store, int32_t ident) {
    uint32_t count = store.count.load(std::memory_order_acquire);
    if (ident < 1 || static_cast<uint32_t>(ident) > count || count > kMaxVariables) return nullptr;
    return &store.table[ident - 1];
}

int32_t FindIdent(const Store& store, const char* name) {
    uint32_t count = store.count.load(std::memory_order_acquire);
    if (count > kMaxVariables) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (std::strncmp(store.table[i].name, name, kNameCapacity) == 0) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

int32_t ReadSlot(const Slot& slot, void* out) {
    const uint32_t size = slot.size > kMaxSize ? kMaxSize : slot.size;
    uint64_t words[kWords];
    int spins = 0;
    Clock::time_point start;
    for (;;) {
        uint64_t before = slot.seq.load(std::memory_order_acquire);
        if ((before & 1u) == 0) {
            for (size_t w = 0; w < WordsOf(size); ++w) words[w] = slot.data[w].load(std::memory_order_relaxed);
            // Keeps the relaxed word loads ahead of the second look at seq; without it a torn copy
            // could pass as whole.
            std::atomic_thread_fence(std::memory_order_acquire);
            if (slot.seq.load(std::memory_order_relaxed) == before) {
                std::memcpy(out, words, size);
                return kOk;
            }
        }
        if (!Patient(spins, start, kReadPatience)) return kBusy;
    }
}

int32_t Hold(Slot& slot, uint64_t& held) {
    int spins = 0;
    Clock::time_point start;
    for (;;) {
        uint64_t seen = slot.seq.load(std::memory_order_relaxed);
        if ((seen & 1u) == 0) {
            const uint64_t mine = Word(Counter(seen) + 1, ThisProcess());
            if (slot.seq.compare_exchange_weak(seen, mine, std::memory_order_acquire)) {
                held = mine;
                return kOk;
            }
            // The exchange may fail spuriously or because another writer won; the next round reads
            // seq afresh.
            continue;
        }
        if (!Patient(spins, start, kWritePatience)) {
            // Held odd for long: take it over only from a writer that is gone.
            // One that is alive (stopped, or descheduled) would finish its
            // write after ours.
            if (!ProcessGone(Holder(seen))) return kBusy;
            // Adding 2 keeps the counter odd yet changes it: a slot left at 7 goes to 9, and
            // Release makes it 10.
            const uint64_t mine = Word(Counter(seen) + 2, ThisProcess());
            if (slot.seq.compare_exchange_strong(seen, mine, std::memory_order_acquire)) {
                held = mine;
                return kOk;
            }
            // Someone else changed the word first, so the wait starts over against the new state.
            spins = 0;
        }
    }
}

void Release(Slot& slot, uint64_t held, const uint64_t (&words)[kWords]) {
    const uint32_t size = slot.size > kMaxSize ? kMaxSize : slot.size;
    // Orders the odd counter before the data: a reader that picks up a new word then finds seq
    // changed and drops its copy.
    std::atomic_thread_fence(std::memory_order_release);
    for (size_t w = 0; w < WordsOf(size); ++w) slot.data[w].store(words[w], std::memory_order_relaxed);
    // A plain store, not an exchange, so only the caller that got HELD from Hold may come here.
    slot.seq.store(Word(Counter(held) + 1, Holder(held)), std::memory_order_release);
}

int32_t WriteSlot(Slot& slot, const void* bytes, size_t n) {
    const uint32_t size = slot.size > kMaxSize ? kMaxSize : slot.size;
    if (n > size) return kTooLong;
    // Filled before Hold, so the slot stays odd only while words are stored; 3 bytes into a size
    // of 8 leave 5 zeroes.
    uint64_t words[kWords] = {};
    if (n > 0) std::memcpy(words, bytes, n);
    uint64_t held = 0;
    if (Hold(slot, held) != kOk) return kBusy;
    Release(slot, held, words);
    return kOk;
}

}  // namespace memsh
