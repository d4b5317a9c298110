// report: a day's or a shift's batches as a printable PDF.
#include "tools/batches/report.h"
#include "tools/batches/listing.h"
#include "tools/batches/offscreen.h"
#include "tools/batches/outfile.h"
#include "tools/batches/pictures.h"
#include "tools/batches/when.h"

#include <algorithm>
#include <ctime>

namespace batches {

namespace {

// Checks the form alone: 2026-13-45 passes here, and ParseWhen has the last word on it.
bool IsDate(std::string_view text) {
    if (text == "today" || text == "yesterday") return true;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

// The local instant MINUTES after the midnight DAYS after DATE's.
int64_t LocalUtcMs(const std::tm& date, int days, int minutes) {
    std::tm t{};
    t.tm_year = date.tm_year;
    t.tm_mon = date.tm_mon;
    // May go past the month's end: mktime normalizes it, so 31 December plus one day becomes 1
    // January.
    t.tm_mday = date.tm_mday + days;
    t.tm_hour = minutes / 60;
    t.tm_min = minutes % 60;
    // Lets mktime work out whether daylight saving time holds at that instant, so a day of 23 or
    // 25 hours still ends at local midnight.
    t.tm_isdst = -1;
    return int64_t{std::mktime(&t)} * 1000;
}

// The period with its date, "Batches of 2026-12-16, shift 22:00-06:00",
// and the recipe asked for.
std::string DayTitle(const Args& args, const archive::TFilter& period) {
    // Takes the date from the period's start, so today and yesterday print as a date; sinceUtcMs
    // must be set, as ReportPeriod does.
    std::string title = "Batches of " + archive::IsoText(archive::LocalWallTime(*period.sinceUtcMs)).substr(0, 10);
    if (const auto shift = args.Value(kShiftOption.name)) title += ", shift " + *shift;
    if (const auto recipe = args.Value(kRecipeOption.name)) title += ", recipe " + *recipe;
    return title;
}

}  // namespace

archive::TFilter ReportPeriod(std::string_view day, std::optional<std::string_view> shift, int64_t nowUtcMs) {
    const std::optional<int64_t> midnight = IsDate(day) ? ParseWhen(day, nowUtcMs) : std::nullopt;
    if (!midnight) throw TUsageError("malformed --day '" + std::string(day) + "': give YYYY-MM-DD, today or yesterday");
    const time_t t = static_cast<time_t>(*midnight / 1000);
    std::tm date{};
    localtime_r(&t, &date);
    archive::TFilter period;
    if (!shift) {
        period.sinceUtcMs = *midnight;
        period.untilUtcMs = LocalUtcMs(date, 1, 0);
        return period;
    }
    // substr(6) would throw on a text shorter than 6 characters, so the end is read only from one
    // of exactly 11.
    const auto from = MinutesOfDay(shift->substr(0, 5)),
               to = shift->size() == 11 ? MinutesOfDay(shift->substr(6)) : std::nullopt;
    // The test of to comes before the index, since only an 11-character text can set it and so
    // make index 5 valid.
    if (!from || !to || (*shift)[5] != '-')
        throw TUsageError("malformed --shift '" + std::string(*shift) + "': give HH:MM-HH:MM, e.g. 22:00-06:00");
    period.sinceUtcMs = LocalUtcMs(date, 0, *from);
    // For 22:00-06:00, from is 1320 and to is 360, so the end falls on the next day; equal times
    // such as 06:00-06:00 run to the same time a day later.
    period.untilUtcMs = LocalUtcMs(date, *to <= *from ? 1 : 0, *to);
    return period;
}

int Report(const Args& args, std::ostream& /*out*/, const OpenSource& open) {
    const auto day = args.Value(kDayOption.name);
    const auto output = args.Value(kOutputOption.name);
    if (!day || !output) throw TUsageError("report needs --day DATE and -o FILE.pdf");
    if (QString::fromStdString(std::filesystem::path(*output).extension().string()).toLower() != ".pdf")
        throw TUsageError("-o " + *output + ": give a file ending in .pdf");
    // Whatever else FilterOf sets is kept; both time bounds are then overwritten by those of the
    // day or shift.
    archive::TFilter filter = FilterOf(args);
    const archive::TFilter period = ReportPeriod(*day, args.Value(kShiftOption.name), args.nowUtcMs);
    filter.sinceUtcMs = period.sinceUtcMs;
    filter.untilUtcMs = period.untilUtcMs;
    const TReportHeading heading = ReportHeading(args.root, args.nowUtcMs);
    const auto store = open();
    // Uses the same filter as the batch listing, so table and statistics cover one selection; an
    // empty answer becomes default statistics below.
    const std::vector<archive::TGroupStats> stats = store->Stats(filter, archive::GroupBy::All);
    const TListed listed = Listed(store->Batches(filter));
    const TOffscreen offscreen;
    PrintReport(MakeReport(*store, DayTitle(args, period), heading, listed.records, "The period",
                           stats.empty() ? archive::TGroupStats{} : stats.front(), args.Flag(kCurvesOption.name),
                           store->NamesClients() ? &listed.clients : nullptr),
                *output);
    return kDone;
}

}  // namespace batches
