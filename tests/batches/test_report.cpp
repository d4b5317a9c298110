// report: the period, what the report says, and the PDF.
#include "tests/batches/fixture.h"
#include "tools/batches/curveplot.h"
#include "tools/batches/offscreen.h"
#include "tools/batches/pictures.h"
#include "tools/batches/report.h"
#include "tools/batches/timeplot.h"

#include "archive/store.h"

#include <gtest/gtest.h>

namespace {

// Checks the report from the inside out: first the period a day and shift stand for, then the
// texts, flags and pictures MakeReport gathers from the store, and last the PDF the report verb
// writes. The period is a filter with a start and an end in UTC, which the store uses both to list
// the batches and to compute the statistics. The PDF tests look only at the file's header and its
// number of images, as the content is covered by the test of MakeReport.
constexpr batches::TRun kReport{"report", batches::RunReport};
using batchtests::kNowUtcMs;

// Writes the local time with its UTC offset, so that an expected value shows which side of a clock
// change it lies on. The result depends on the time zone in force.
std::string Local(int64_t utcMs) { return archive::IsoText(archive::LocalWallTime(utcMs)); }

TEST(ReportPeriod, ADayOrAShiftOfItInLocalTime) {
    // Must stand before the first call that converts a time, since days and shifts are cut in
    // local time.
    const batchtests::ScopedTimeZone tz(batchtests::kBerlin);
    struct Case {
        const char* day;
        std::optional<std::string_view> shift;
        const char* since;
        const char* until;
    };
    // A shift whose end is not later than its start ends on the next day: 22:00-06:00 runs 8 hours
    // over midnight, even into a new year, and 06:00-06:00 a full 24.
    const Case cases[] = {
        {"2026-12-16", std::nullopt, "2026-12-16T00:00:00+01:00", "2026-12-17T00:00:00+01:00"},
        {"2026-12-16", "06:00-14:00", "2026-12-16T06:00:00+01:00", "2026-12-16T14:00:00+01:00"},
        {"2026-12-16", "22:00-06:00", "2026-12-16T22:00:00+01:00", "2026-12-17T06:00:00+01:00"},
        {"2026-12-31", "22:00-06:00", "2026-12-31T22:00:00+01:00", "2027-01-01T06:00:00+01:00"},
        {"2026-12-16", "06:00-06:00", "2026-12-16T06:00:00+01:00", "2026-12-17T06:00:00+01:00"},
        // The day the clocks go back has 25 hours; the night shift 9.
        {"2026-10-25", std::nullopt, "2026-10-25T00:00:00+02:00", "2026-10-26T00:00:00+01:00"},
        {"2026-10-24", "22:00-06:00", "2026-10-24T22:00:00+02:00", "2026-10-25T06:00:00+01:00"},
        {"yesterday", std::nullopt, "2026-12-15T00:00:00+01:00", "2026-12-16T00:00:00+01:00"},
        {"today", "13:30-23:59", "2026-12-16T13:30:00+01:00", "2026-12-16T23:59:00+01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.day) + " " + std::string(c.shift.value_or("")));
        const archive::TFilter period = batches::ReportPeriod(c.day, c.shift, kNowUtcMs);
        // Both ends are dereferenced, so ReportPeriod has to set both, also for a whole day
        // without a shift.
        EXPECT_EQ(Local(*period.sinceUtcMs), c.since);
        EXPECT_EQ(Local(*period.untilUtcMs), c.until);
    }
    // A day is a date or a word such as today, never a span like 8h or a date with a time. A shift
    // needs two times of two digits each, joined by a hyphen, with hours below 24 and minutes
    // below 60.
    const std::pair<const char*, std::optional<std::string_view>> bad[] = {
        {"16.12.2026", std::nullopt}, {"8h", std::nullopt},          {"2026-12-16 10:00", std::nullopt},
        {"2026-13-01", std::nullopt}, {"2026-12-16", "22:00"},       {"2026-12-16", "24:00-06:00"},
        {"2026-12-16", "22:00-6:00"}, {"2026-12-16", "22:60-06:00"}, {"2026-12-16", "22:00_06:00"},
    };
    for (const auto& [day, shift] : bad) {
        SCOPED_TRACE(std::string(day) + " " + std::string(shift.value_or("")));
        EXPECT_THROW(batches::ReportPeriod(day, shift, kNowUtcMs), batches::TUsageError);
    }
}

class Report : public batchtests::FixtureArchive {
protected:
    testsupport::TempDir out;
    // Initialised from out, so it has to be declared after it.
    std::string pdf = (out / "r.pdf").string();
};

TEST_F(Report, TheBatchesTheirTotalsAndTheStats) {
    const batches::TOffscreen offscreen;
    auto store = archive::TStore::OpenForReading(path());
    const archive::TFilter period = batches::ReportPeriod("2026-12-16", std::nullopt, kNowUtcMs);
    const batches::TReportHeading heading{"Works North", "Mixer 2", "kordavo-2", "2026-12-16 14:03"};
    // Both rounds expect the same rows, totals and statistics: asking for curves may add pictures
    // but change nothing else.
    for (const bool curves : {false, true}) {
        SCOPED_TRACE(curves);
        const batches::TReport report =
            batches::MakeReport(*store, "Batches of 2026-12-16", heading, store->List(period), "The period",
                                store->Stats(period, archive::GroupBy::All)[0], curves);
        EXPECT_EQ(
            report.rows,
            (std::vector<std::vector<std::string>>{
                {"3", "2026-12-16 09:15:00", "2", "R12", "4712", "2.5", "61°/6s", "68°/30s", "77°/17s", "discharged"},
                {"4", "2026-12-16 13:00:00", "2", "R12", "4712", "2.5", "", "", "", "running"}}));
        // One flag each for T1, T2 and T3 of a row. Batch 3 has a level of 70, so 61 and 68 stay
        // unmarked and 77 is marked; batch 4 is still running and has no results to mark.
        EXPECT_EQ(report.above, (std::vector<std::array<bool, 3>>{{false, false, true}, {false, false, false}}));
        if (curves) {
            ASSERT_EQ(report.pictures.size(), 2U);
            const batches::TPixels small{batches::kChartWidth, batches::kChartHeight};
            // Pictures stand in the order of the rows, one for each batch, including the one still
            // running.
            EXPECT_EQ(report.pictures[0], batches::SmallTimeImage(*store->Batch(3, true), small));
            EXPECT_EQ(report.pictures[1], batches::SmallTimeImage(*store->Batch(4, true), small));
        } else {
            EXPECT_TRUE(report.pictures.empty());
        }
        // The volume counts the running batch too: 2.5 + 2.5 = 5.00, though only one of the two is
        // discharged.
        EXPECT_EQ(report.totals, (std::vector<std::vector<std::string>>{{"R12", "2", "1", "1", "5.00"},
                                                                        {"all", "2", "1", "1", "5.00"}}));
        EXPECT_EQ(report.statsSummary, "2 batches, 1 discharged, 1 with a result above its class's threshold");
        // Only batch 3 has results, so each count is 1 and the figures are its own: T1 gives 61
        // and 6 seconds. The last column counts results above the threshold, 1 for T3 and 0 for
        // the others.
        EXPECT_EQ(report.stats, (std::vector<std::vector<std::string>>{
                                    {"T1", "1", "61.00", "", "61", "61", "6.00", "", "6", "6", "0"},
                                    {"T2", "1", "68.00", "", "68", "68", "30.00", "", "30", "30", "0"},
                                    {"T3", "1", "77.00", "", "77", "77", "17.00", "", "17", "17", "1"}}));
        EXPECT_EQ(report.recipeStats,
                  (std::vector<std::vector<std::string>>{
                      {"R12", "1", "61.00", "", "61", "1", "68.00", "", "68", "1", "77.00", "", "77", "2", "1"}}));
    }
}

// With --curves the PDF holds one picture per batch: the count tells which
// were chosen; without, none.
TEST_F(Report, APdfOfTheDayOrTheShift) {
    struct Case {
        std::vector<std::string> words;
        int pictures;
    };
    // Of the two batches of 2026-12-15, number 2 started at 14:30 and is the one the 09:00-18:00
    // shift keeps. The recipe r1 finds R12, as it matches a part of the name in either case; with
    // --exact it finds nothing, and the report is still written with code 0.
    const Case cases[] = {
        {{"--day", "2026-12-15", "--curves"}, 2},
        {{"--day", "2026-12-15", "--shift", "09:00-18:00", "--curves"}, 1},
        {{"--day", "2026-12-15", "--shift", "14:00-09:30", "--curves"}, 2},  // 2, and 3 the morning after
        {{"--day", "2026-12-16", "--recipe", "r1", "--curves"}, 2},
        {{"--day", "2026-12-16", "--recipe", "r1", "--exact", "--curves"}, 0},
        {{"--day", "2026-12-14", "--curves"}, 0},
        {{"--day", "2026-12-15"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        std::vector<std::string> words = c.words;
        // Every case writes to the same path, so each run has to replace the file of the one
        // before.
        words.insert(words.end(), {"-o", pdf});
        const batchtests::TRun run = Run(kReport, words);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string text = testsupport::ReadFile(pdf);
        EXPECT_EQ(text.substr(0, 5), "%PDF-");
        size_t n = 0;
        // Counts the image objects in the raw bytes of the file. Stepping at by one after each
        // find keeps the search from meeting the same match again.
        for (size_t at = 0; (at = text.find("/Subtype /Image", at)) != std::string::npos; ++at) ++n;
        EXPECT_EQ(n, c.pictures);
    }
}

TEST_F(Report, BadInputOneLineAndNoFile) {
    struct Case {
        std::vector<std::string> words;
        int code;
        std::string err;
    };
    // The second case has no -o at all, the others name a file that must be refused or cannot be
    // made.
    const Case cases[] = {
        {{"-o", pdf}, 2, "kordavo-batches: report needs --day DATE and -o FILE.pdf\n"},
        {{"--day", "today"}, 2, "report needs --day DATE and -o FILE.pdf"},
        {{"--day", "today", "-o", (out / "r.png").string()}, 2, "give a file ending in .pdf"},
        {{"--day", "12/16", "-o", pdf}, 2, "malformed --day '12/16'"},
        {{"--day", "today", "--shift", "night", "-o", pdf}, 2, "malformed --shift 'night'"},
        {{"--day", "today", "-o", (out / "no" / "r.pdf").string()},
         1,
         "cannot write " + (out / "no" / "r.pdf").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const batchtests::TRun run = Run(kReport, c.words);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        // Each test gets a new fixture and directory, so a PDF here could only come from one of
        // these runs.
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

}  // namespace
