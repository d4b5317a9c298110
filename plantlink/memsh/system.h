// What the store asks of the operating system beside the mapping: the
// process ids that name a variable's writer, and a cheap coarse clock.
// system_posix.cpp and system_win.cpp.
#pragma once

#include <cstdint>

namespace memsh {

// This process's id, asked of the system once per process (a system call
// would cost a write many times over), and again in a forked child.
int32_t ThisProcess();

// True when no process ID exists any more (one that exists but is not ours
// to look at still counts as alive).
bool ProcessGone(int32_t id);

// Nanoseconds of a coarse monotonic clock: a few nanoseconds per reading.
int64_t CoarseNow();

}  // namespace memsh
