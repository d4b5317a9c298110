/*
 * Checks the toolkit's calendar functions against each other: in a zone set for the test, a
 * moment's local calendar must equal the UTC calendar of that moment moved by the reported offset.
 */
#include "toolkit/core/calendar.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

bool SameCalendar(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The offset is the one the local calendar shows, in winter and in summer.
TEST(Calendar, TheOffsetIsTheLocalCalendarsOwn) {
    // In a POSIX zone string -2 means two hours ahead of UTC, hence 120 minutes; YYY, the summer
    // time, adds an hour, hence 180.
    const testsupport::ScopedTimeZone zone("XXX-2YYY");
    const struct {
        std::time_t t;
        int32_t offset;
    } cases[] = {
        {1768478400, 120},  // 2026-01-15 12:00 UTC
        {1784116800, 180},  // 2026-07-15 12:00 UTC
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toolkit::UtcOffsetMinutes(c.t), c.offset) << c.t;
        EXPECT_TRUE(SameCalendar(toolkit::LocalCalendar(c.t), toolkit::UtcCalendar(c.t + c.offset * 60))) << c.t;
    }
    const std::tm epoch = toolkit::UtcCalendar(0);
    EXPECT_EQ(epoch.tm_year, 70);
    EXPECT_EQ(epoch.tm_mday, 1);
    EXPECT_EQ(epoch.tm_hour, 0);
}

}  // namespace
