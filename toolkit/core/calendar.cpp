/*
 * Converts through the reentrant C functions into a zeroed local tm, so no static buffer is shared
 * between threads.
 */
#include "calendar.h"

namespace toolkit {

std::tm UtcCalendar(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

std::tm LocalCalendar(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

int32_t UtcOffsetMinutes(std::time_t t) { return static_cast<int32_t>(LocalCalendar(t).tm_gmtoff / 60); }

}  // namespace toolkit
