// WHEN after --since and --until: local dates and times, today and
// yesterday, durations back from now, and everything else refused.
#include "tests/batches/timezone.h"
#include "tools/batches/when.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using batches::ParseWhen;

// Milliseconds in a second: ParseWhen takes and gives UTC milliseconds, while the instants in this
// test are written as epoch seconds.
constexpr int64_t kS = 1000;
// 2026-12-16T14:03:07+01:00
constexpr int64_t kNow = 1797426187 * kS;
// 2026-03-30T10:00:00+02:00, the day after summer time began
constexpr int64_t kAfterSpringForward = 1774857600 * kS;

TEST(When, NamesTheLocalInstant) {
    batchtests::ScopedTimeZone tz(batchtests::kBerlin);
    struct Case {
        std::string when;
        int64_t now;
        int64_t utcMs;
    };
    const Case cases[] = {
        {"today", kNow, 1797375600 * kS},      // 2026-12-16T00:00+01:00
        {"yesterday", kNow, 1797289200 * kS},  // 2026-12-15T00:00+01:00
        // Local midnights across the change to summer time, not 24 h steps.
        {"today", kAfterSpringForward, 1774821600 * kS},      // 2026-03-30T00:00+02:00
        {"yesterday", kAfterSpringForward, 1774738800 * kS},  // 2026-03-29T00:00+01:00
        {"8h", kNow, kNow - 8 * 3600 * kS},
        {"7d", kNow, kNow - 7 * 86400 * kS},
        {"90m", kNow, kNow - 90 * 60 * kS},
        {"0h", kNow, kNow},
        {"2026-07-01", kNow, 1782856800 * kS},  // summer: +02:00
        {"2026-07-01 06:30", kNow, 1782880200 * kS},
        {"2026-07-01T06:30:15", kNow, 1782880215 * kS},
        {"2026-07-01 06:30:15", kNow, 1782880215 * kS},
        {"2024-02-29", kNow, 1709161200 * kS},
        {"2000-02-29", kNow, 951778800 * kS},  // a century that 400 divides is a leap year
        // A time of today.
        {"09:26", kNow, 1797409560 * kS},                 // 2026-12-16T09:26+01:00
        {"23:59:59", kNow, 1797461999 * kS},              // after now: still today
        {"09:00", kAfterSpringForward, 1774854000 * kS},  // 2026-03-30T09:00+02:00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        EXPECT_EQ(ParseWhen(c.when, c.now), c.utcMs);
    }
}

TEST(When, RefusesAnythingElse) {
    batchtests::ScopedTimeZone tz(batchtests::kBerlin);
    for (const char* when : {"",
                             "tomorrow",
                             "Today",
                             "2026-13-01",
                             "2026-00-10",
                             "2026-12-32",
                             "2026-02-29",
                             "2100-02-29",  // a century that 400 does not divide is not
                             "2200-02-29",
                             "2026-04-31",
                             "2026-2-01",
                             "26-12-01",
                             "2026/12/01",
                             "2026-12-16 24:00",
                             "2026-12-16 12:60",
                             "2026-12-16 12:00:60",
                             "2026-12-16T12",
                             "2026-12-16T",
                             "2026-12-16 12:00:00Z",
                             "2026-12-16 12:00:00+01:00",
                             "8",
                             "h",
                             "-8h",
                             "+8h",
                             "8x",
                             "8 h",
                             "8H",
                             "1.5h",
                             "1234567890d",
                             "1969-12-31",
                             "9:26",
                             "24:00",
                             "09:60",
                             "09:26:",
                             "0926",
                             "09:26:5"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(ParseWhen(when, kNow), std::nullopt);
    }
}

}  // namespace
