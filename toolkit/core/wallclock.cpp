/*
 * Reads the system clock, which can be set back between calls.
 */
#include "toolkit/core/wallclock.h"

#include <chrono>

namespace toolkit {

int64_t UtcMsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace toolkit
