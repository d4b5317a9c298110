// The network thread's wait: what it returns for, and a Wake from another
// thread ending a long wait.
#include "toolkit/core/socketwait.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(SocketWait, ReturnsForTheSocketOrAWakeAndSaysWhich) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    toolkit::TSocketWait wait;

    toolkit::TSocketWait::TReady ready = wait.Wait(pair[0], false, 0ms);
    EXPECT_FALSE(ready.readable);
    EXPECT_FALSE(ready.writable);
    EXPECT_TRUE(wait.Wait(pair[0], true, 0ms).writable);

    ASSERT_EQ(write(pair[1], "x", 1), 1);
    ready = wait.Wait(pair[0], false, 60s);
    EXPECT_TRUE(ready.readable);

    // A Wake before the wait, and one during it, each end one wait; the
    // next waits again.
    char byte;
    ASSERT_EQ(read(pair[0], &byte, 1), 1);
    wait.Wake();
    EXPECT_FALSE(wait.Wait(pair[0], false, 60s).readable);
    std::thread waker([&] {
        std::this_thread::sleep_for(50ms);
        wait.Wake();
    });
    EXPECT_FALSE(wait.Wait(-1, false, 60s).readable);
    waker.join();
    EXPECT_FALSE(wait.Wait(pair[0], false, 0ms).readable);

    close(pair[1]);  // the peer gone: readable, and reading says so
    EXPECT_TRUE(wait.Wait(pair[0], false, 60s).readable);
    close(pair[0]);
}

}  // namespace
