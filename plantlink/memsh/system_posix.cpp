/*
 * Caches the process id in an atomic, 0 until asked, that a fork handler clears in the child.
 */
#include "plantlink/memsh/system.h"

#include <atomic>
#include <cerrno>

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace memsh {
namespace {

std::atomic<pid_t> me{0};
void ForgetMe() { me.store(0, std::memory_order_relaxed); }

}  // namespace

int32_t ThisProcess() {
    pid_t pid = me.load(std::memory_order_relaxed);
    if (pid != 0) return pid;
    // Before the store: a child forked in between would keep its parent's id.
    static const bool forgottenInChildren = pthread_atfork(nullptr, nullptr, ForgetMe) == 0;
    (void)forgottenInChildren;
    pid = getpid();
    me.store(pid, std::memory_order_relaxed);
    return pid;
}

// kill takes 0 and negative ids for process groups, so they never reach it.
bool ProcessGone(int32_t id) { return id <= 0 || (kill(id, 0) != 0 && errno == ESRCH); }

// Read from memory the kernel updates every tick.
int64_t CoarseNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * int64_t{1'000'000'000} + now.tv_nsec;
}

}  // namespace memsh
