// The calendar of an instant, as the C library gives it, thread-safe: in
// UTC and in this computer's time zone (calendar.cpp for POSIX,
// calendar_win.cpp its Windows twin).
#pragma once

#include <cstdint>
#include <ctime>

namespace toolkit {

std::tm UtcCalendar(std::time_t t);
std::tm LocalCalendar(std::time_t t);
// How far this computer's time zone is ahead of UTC at T, in minutes.
int32_t UtcOffsetMinutes(std::time_t t);

}  // namespace toolkit
