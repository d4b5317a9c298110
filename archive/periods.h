// The calendar's periods that statistics group batches by: days, weeks,
// months and shifts, in the time zone of this process, the one in which a
// reader's times ("--since 2026-12-15") are read. Both stores group by them
// (archive::TStore, plantdb::TPgStore), so that a change of the zone's
// offset (summer time) makes no group of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace archive {

enum class GroupBy;

// The shifts' starts when none are set: 06:00, 14:00 and 22:00, in minutes
// after local midnight.
inline constexpr int kDefaultShifts[] = {6 * 60, 14 * 60, 22 * 60};

// One period: its first instant (UTC milliseconds) and its name, "2026-12-15"
// (a day), "2026-W51" (an ISO week, from Monday), "2026-12" (a month),
// "2026-12-15 22:00" (a shift: its start; it lasts until the next start,
// the last of a day into the next day).
struct TPeriod {
    int64_t startUtcMs = 0;
    std::string name;
};

// Whether BY groups by such periods.
bool ByPeriod(GroupBy by);

// The periods of BY that hold FROMUTCMS to TOUTCMS, in order; SHIFTS the
// shifts' starts in minutes after midnight (GroupBy::Shift; empty:
// kDefaultShifts).
std::vector<TPeriod> LocalPeriods(GroupBy by, std::span<const int> shifts, int64_t fromUtcMs, int64_t toUtcMs);

// The index in PERIODS of the one that holds UTCMS (0 before the first).
size_t PeriodOf(const std::vector<TPeriod>& periods, int64_t utcMs);

}  // namespace archive
