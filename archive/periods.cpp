#include "archive/periods.h"

#include "archive/store.h"
#include "toolkit/core/calendar.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace archive {

namespace {

std::tm LocalDay(int64_t utcMs) {
    std::tm tm = toolkit::LocalCalendar(static_cast<time_t>(utcMs / 1000));
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return tm;
}

// The local instant MINUTES after the midnight of DAY's date moved by DAYS
// and MONTHS.
int64_t At(std::tm day, int days, int months, int minutes) {
    day.tm_mday += days;
    day.tm_mon += months;
    day.tm_hour = minutes / 60;
    day.tm_min = minutes % 60;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    return int64_t{std::mktime(&day)} * 1000;
}

std::string Name(int64_t utcMs, GroupBy by) {
    std::tm tm = toolkit::LocalCalendar(static_cast<time_t>(utcMs / 1000));
    char text[32];
    if (by == GroupBy::Week) {
        // The ISO week is its Thursday's: its year, and its day of the year's
        // week (not every C library's strftime has %G and %V).
        tm.tm_mday += 3;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        std::mktime(&tm);
        std::snprintf(text, sizeof text, "%04d-W%02d", tm.tm_year + 1900, tm.tm_yday / 7 + 1);
        return text;
    }
    std::strftime(text, sizeof text,
                  by == GroupBy::Month   ? "%Y-%m"
                  : by == GroupBy::Shift ? "%Y-%m-%d %H:%M"
                                         : "%Y-%m-%d",
                  &tm);
    return text;
}

}  // namespace

bool ByPeriod(GroupBy by) {
    return by == GroupBy::Day || by == GroupBy::Week || by == GroupBy::Month || by == GroupBy::Shift;
}

std::vector<TPeriod> LocalPeriods(GroupBy by, std::span<const int> shifts, int64_t fromUtcMs, int64_t toUtcMs) {
    std::vector<int> starts(shifts.begin(), shifts.end());
    if (starts.empty()) starts.assign(std::begin(kDefaultShifts), std::end(kDefaultShifts));
    std::sort(starts.begin(), starts.end());
    std::tm day = LocalDay(fromUtcMs);
    if (by == GroupBy::Week) day.tm_mday -= (day.tm_wday + 6) % 7;
    if (by == GroupBy::Month) day.tm_mday = 1;
    std::vector<TPeriod> out;
    // Shifts from the day before FROM's: its last one may hold FROM.
    for (int n = by == GroupBy::Shift ? -1 : 0;; ++n) {
        std::vector<int64_t> begins;
        if (by == GroupBy::Shift)
            for (int minutes : starts) begins.push_back(At(day, n, 0, minutes));
        else
            begins.push_back(At(day,
                                by == GroupBy::Week  ? 7 * n
                                : by == GroupBy::Day ? n
                                                     : 0,
                                by == GroupBy::Month ? n : 0, 0));
        for (int64_t begin : begins) {
            if (begin > toUtcMs) return out;
            // Only the last period that starts at or before FROM holds it.
            if (begin <= fromUtcMs && !out.empty()) out.clear();
            out.push_back({begin, Name(begin, by)});
        }
    }
}

size_t PeriodOf(const std::vector<TPeriod>& periods, int64_t utcMs) {
    const auto after = std::upper_bound(periods.begin(), periods.end(), utcMs,
                                        [](int64_t ms, const TPeriod& p) { return ms < p.startUtcMs; });
    return after == periods.begin() ? 0 : size_t(after - periods.begin() - 1);
}

}  // namespace archive
