// Statistics by local day, week, month and shift: the periods of the zone
// this process runs in, across midnight and the change of summer time.
#include "archive/periods.h"
#include "archive/store.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

using archive::GroupBy;

constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr int64_t kHourMs = 3'600'000;
// 2026-10-24T21:30:00+02:00, the evening before the clocks go back.
constexpr int64_t kSaturdayEvening = 1792870200000;

class Periods : public ::testing::Test {
protected:
    Periods() {
        // One batch every 4 hours for two days from Saturday's evening,
        // stored at the offset of the time (or a wrong one: it is not read).
        auto writer = archive::TStore::OpenForWriting(dir_ / "batches.db");
        for (int64_t n = 0; n < 12; ++n) {
            archive::TBatchRecord r;
            r.id = n + 1;
            r.start = {kSaturdayEvening + n * 4 * kHourMs, n % 2 == 0 ? 120 : -300};
            r.recipe = "R";
            writer->Save(r);
        }
        store_ = archive::TStore::OpenForReading(dir_ / "batches.db");
    }
    std::vector<std::pair<std::string, int64_t>> Grouped(GroupBy by, std::vector<int> shifts = {}) {
        archive::TFilter filter;
        filter.shifts = std::move(shifts);
        std::vector<std::pair<std::string, int64_t>> out;
        for (const archive::TGroupStats& g : store_->Stats(filter, by)) out.emplace_back(g.group, g.batches);
        return out;
    }
    testsupport::ScopedTimeZone tz_{kBerlin};
    testsupport::TempDir dir_;
    std::unique_ptr<archive::TStore> store_;
};

using Groups = std::vector<std::pair<std::string, int64_t>>;

// Starts (Berlin): Sat 21:30; Sun 01:30, 04:30 (the clocks went back at
// 03:00), 08:30, 12:30, 16:30, 20:30; Mon 00:30, 04:30, 08:30, 12:30, 16:30.
TEST_F(Periods, DaysWeeksMonthsAndShiftsOfTheLocalZone) {
    EXPECT_EQ(Grouped(GroupBy::Day), (Groups{{"2026-10-24", 1}, {"2026-10-25", 6}, {"2026-10-26", 5}}));
    EXPECT_EQ(Grouped(GroupBy::Week), (Groups{{"2026-W43", 7}, {"2026-W44", 5}}));
    EXPECT_EQ(Grouped(GroupBy::Month), (Groups{{"2026-10", 12}}));
    // The night shift of the 24th runs into the 25th, and lasts 9 hours.
    EXPECT_EQ(Grouped(GroupBy::Shift), (Groups{{"2026-10-24 14:00", 1},
                                               {"2026-10-24 22:00", 2},
                                               {"2026-10-25 06:00", 2},
                                               {"2026-10-25 14:00", 2},
                                               {"2026-10-25 22:00", 2},
                                               {"2026-10-26 06:00", 2},
                                               {"2026-10-26 14:00", 1}}));
    EXPECT_EQ(
        Grouped(GroupBy::Shift, {19 * 60 + 30, 7 * 60 + 30}),
        (Groups{{"2026-10-24 19:30", 3}, {"2026-10-25 07:30", 3}, {"2026-10-25 19:30", 3}, {"2026-10-26 07:30", 3}}));
}

}  // namespace
