// Touching a shared-memory store that may shrink under us. Past the end of
// a truncated object the kernel answers SIGBUS; inside a guarded call that
// signal abandons the call instead of ending the process.
#pragma once

#include <cstddef>

namespace memsh {

// Runs FN(ARG), which may touch the BYTES bytes at BASE. False when it was
// abandoned because that memory was no longer backed (the object shrank).
// FN must hold nothing that needs cleaning up (no destructors, no locks):
// it is left by a jump. Not nested.
bool Guarded(const void* base, size_t bytes, void (*fn)(void*), void* arg);

}  // namespace memsh
