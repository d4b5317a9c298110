/*
 * Reads a typed time by trying one form after another until one fits the whole text. Digits and
 * Take eat a view from the front, so each form is read left to right and whatever is left over
 * refuses it. Calendar forms fill a std::tm and become UTC through LocalToUtcMs, while durations
 * are plain arithmetic on the given now.
 */
#include "tools/batches/when.h"

#include <charconv>
#include <ctime>

namespace batches {

namespace {

constexpr int64_t kMinuteMs = 60'000;

// The number of exactly COUNT digits at the front of TEXT, which it then
// loses; nothing if they are not all digits.
std::optional<int> Digits(std::string_view& text, size_t count) {
    if (text.size() < count) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return value;
}

// On a mismatch TEXT stays as it was, so a caller can try another separator.
bool Take(std::string_view& text, std::string_view what) {
    if (!text.starts_with(what)) return false;
    text.remove_prefix(what.size());
    return true;
}

int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // MONTH indexes the table, so it must already be 1 to 12. February has 29 days in 2000 but 28
    // in 2100.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

int64_t LocalToUtcMs(std::tm tm) {
    // Lets mktime work out daylight saving for the date itself; the flag localtime_r set belongs
    // to now and may not hold at midnight.
    tm.tm_isdst = -1;
    return int64_t{std::mktime(&tm)} * 1000;
}

// Local midnight DAYSBACK days before the day of NOWUTCMS.
int64_t LocalMidnight(int64_t nowUtcMs, int daysBack) {
    const time_t now = static_cast<time_t>(nowUtcMs / 1000);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // May reach 0, which mktime normalises: 1 March less one day becomes the last day of February.
    // Counting calendar days keeps midnight right across a clock change.
    tm.tm_mday -= daysBack;
    return LocalToUtcMs(tm);
}

// TEXT, all of it "HH:MM[:SS]", as TM's time of day; false for any other text.
bool TimeOfDay(std::string_view text, std::tm& tm) {
    const auto hour = Digits(text, 2);
    const auto minute = hour && Take(text, ":") ? Digits(text, 2) : std::nullopt;
    // Without a second colon the seconds are 0; "12:30:" has the colon but no digits and is
    // refused.
    const auto second = minute && Take(text, ":") ? Digits(text, 2) : std::optional<int>(0);
    if (!minute || !second || !text.empty() || *hour > 23 || *minute > 59 || *second > 59) return false;
    tm.tm_hour = *hour;
    tm.tm_min = *minute;
    tm.tm_sec = *second;
    return true;
}

std::optional<int64_t> DateAndTime(std::string_view text) {
    std::tm tm{};
    const auto year = Digits(text, 4);
    const bool dashed = year && Take(text, "-");
    const auto month = dashed ? Digits(text, 2) : std::nullopt;
    const auto day = month && Take(text, "-") ? Digits(text, 2) : std::nullopt;
    // A day implies that year and month were read, and the month's range is tested before
    // DaysInMonth uses it.
    if (!day || *year < 1970 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month))
        return std::nullopt;
    tm.tm_year = *year - 1900;
    tm.tm_mon = *month - 1;
    tm.tm_mday = *day;
    if (!text.empty() && ((!Take(text, " ") && !Take(text, "T")) || !TimeOfDay(text, tm))) return std::nullopt;
    return LocalToUtcMs(tm);
}

// "HH:MM[:SS]" of the local day of NOWUTCMS.
std::optional<int64_t> TimeOfToday(std::string_view text, int64_t nowUtcMs) {
    const time_t now = static_cast<time_t>(nowUtcMs / 1000);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Only the time fields change, so the date stays today's, even for a time still to come.
    if (!TimeOfDay(text, tm)) return std::nullopt;
    return LocalToUtcMs(tm);
}

std::optional<int64_t> Duration(std::string_view text, int64_t nowUtcMs) {
    if (text.size() < 2) return std::nullopt;
    int64_t unitMs = 0;
    switch (text.back()) {
    case 'm': unitMs = kMinuteMs; break;
    case 'h': unitMs = 60 * kMinuteMs; break;
    case 'd': unitMs = 24 * 60 * kMinuteMs; break;
    default: return std::nullopt;
    }
    text.remove_suffix(1);
    // At most nine digits: a billion days back still fits in the milliseconds.
    if (text.size() > 9 || text.front() < '0' || text.front() > '9') return std::nullopt;
    int64_t count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // "90m" goes back 90 * 60,000 = 5,400,000 ms.
    return nowUtcMs - count * unitMs;
}

}  // namespace

std::optional<int> MinutesOfDay(std::string_view text) {
    std::tm tm{};
    // Five characters leave no room for seconds; "06:30" gives 390.
    if (text.size() != 5 || !TimeOfDay(text, tm)) return std::nullopt;
    return tm.tm_hour * 60 + tm.tm_min;
}

std::optional<int64_t> ParseWhen(std::string_view when, int64_t nowUtcMs) {
    if (when == "today") return LocalMidnight(nowUtcMs, 0);
    if (when == "yesterday") return LocalMidnight(nowUtcMs, 1);
    // Each form gets its own copy of the view, so a failed try leaves WHEN whole for the next.
    if (auto back = Duration(when, nowUtcMs)) return back;
    if (auto time = TimeOfToday(when, nowUtcMs)) return time;
    return DateAndTime(when);
}

}  // namespace batches
