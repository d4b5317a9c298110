// A Mosquitto broker of the test's own on 127.0.0.1 and a free port, and a
// publisher that sends as an instrument does (QoS 1, each acknowledged).
#pragma once

#include "tests/support/support.h"

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace collecttests {

class TLocalBroker {
public:
    TLocalBroker();
    ~TLocalBroker();
    TLocalBroker(const TLocalBroker&) = delete;
    TLocalBroker& operator=(const TLocalBroker&) = delete;
    int port() const { return port_; }

private:
    testsupport::TempDir dir_;
    int port_;
    pid_t pid_;
};

// Publishes each (topic, payload) at QoS 1 to the broker on PORT and waits
// until the broker acknowledged every one; false when it did not.
bool Publish(int port, const std::vector<std::pair<std::string, std::string>>& messages);

}  // namespace collecttests
