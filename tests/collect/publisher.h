// A publisher that sends as an instrument does: QoS 1, each acknowledged.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace collecttests {

// Publishes each (topic, payload) at QoS 1 to the broker on PORT and waits
// until the broker acknowledged every one; false when it did not.
bool Publish(int port, const std::vector<std::pair<std::string, std::string>>& messages);

}  // namespace collecttests
