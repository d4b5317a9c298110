#include "toolkit/core/socketwait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace toolkit {

TSocketWait::TSocketWait() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wake_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

TSocketWait::~TSocketWait() { close(wake_); }

void TSocketWait::Wake() {
    const uint64_t one = 1;
    // Only a counter at its limit refuses, and that one wakes the waiter too.
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

TSocketWait::TReady TSocketWait::Wait(int socket, bool write, std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {socket, short(POLLIN | (write ? POLLOUT : 0)), 0}};
    const int count = poll(fds, socket < 0 ? 1 : 2, int(std::max<int64_t>(0, timeout.count())));
    TReady ready;
    if (count <= 0) return ready;  // the timer, or a signal: the caller looks again
    if (fds[0].revents) {
        uint64_t drained = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake_, &drained, sizeof drained);
    }
    if (socket >= 0) {
        ready.readable = fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL);
        ready.writable = fds[1].revents & POLLOUT;
    }
    return ready;
}

}  // namespace toolkit
