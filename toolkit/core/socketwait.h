// A network thread's wait: for its socket, or for work another thread hands
// it, and otherwise only until its next timer, so that an idle link costs
// no wakeups of its own.
#pragma once

#include <chrono>

namespace toolkit {

class TSocketWait {
public:
    // Throws std::system_error when the system has no descriptor to spare.
    TSocketWait();
    ~TSocketWait();
    TSocketWait(const TSocketWait&) = delete;
    TSocketWait& operator=(const TSocketWait&) = delete;

    // From any thread, without waiting: the Wait under way returns now, or
    // the next one at once.
    void Wake();

    struct TReady {
        bool readable = false;  // or closed, or failed: reading says which
        bool writable = false;
    };
    // Waits up to TIMEOUT until SOCKET is readable, writable when WRITE is
    // asked, or Wake is called. A SOCKET below 0 waits for Wake alone.
    TReady Wait(int socket, bool write, std::chrono::milliseconds timeout);

private:
    int wake_ = -1;
};

}  // namespace toolkit
