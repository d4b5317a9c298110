#include "calendar.h"

namespace toolkit {

std::tm UtcCalendar(std::time_t t) {
    std::tm tm{};
    gmtime_s(&tm, &t);
    return tm;
}

std::tm LocalCalendar(std::time_t t) {
    std::tm tm{};
    localtime_s(&tm, &t);
    return tm;
}

// The C library of Windows keeps no offset in its calendar: it is the local
// calendar read as if it were UTC, less the instant.
int32_t UtcOffsetMinutes(std::time_t t) {
    std::tm local = LocalCalendar(t);
    return static_cast<int32_t>((_mkgmtime(&local) - t) / 60);
}

}  // namespace toolkit
