// The store's statistics: per group counted in the database, filtered as a
// listing is.
#include "archive/store.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using archive::GroupBy;
using archive::TBatchRecord;
using archive::TResult;

constexpr int64_t kDayMs = 86'400'000;
// Half an hour before midnight UTC, so an offset of +01:00 moves the local time to 00:30 of the
// next day.
constexpr int64_t kLateEvening = 1797377400000;  // 2026-12-15T23:30:00Z

// The order follows the parity of the id: batches 1 and 3 get "O1", batch 2 gets "O0". The level
// of 70 is what results are compared with to count as above.
TBatchRecord Batch(int64_t id, std::string recipe, int32_t batchClass, int64_t startMs, int offsetMinutes) {
    TBatchRecord r;
    r.id = id;
    r.start = {startMs, offsetMinutes};
    r.batchClass = batchClass;
    r.recipe = std::move(recipe);
    r.order = "O" + std::to_string(id % 2);
    r.level = 70;
    r.outcome = archive::Outcome::Discharged;
    return r;
}

class StoreStats : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = archive::TStore::OpenForWriting(dir_ / "batches.db");
        // R12, level 70: T1 61 and 65, T2 71 (above) and 70 (at the level,
        // not above), T3 in one batch only. R7: no result.
        TBatchRecord a = Batch(1, "R12", 2, kLateEvening, 60);  // 2026-12-16 at +01:00
        a.results = {TResult{"61°/6s", 61, 6, true}, TResult{"71°/20s", 71, 20, true},
                     TResult{"75°/15s", 75, 15, true}};
        TBatchRecord b = Batch(2, "R12", 2, kLateEvening + 60'000, 0);  // still 2026-12-15 at +00:00
        b.results = {TResult{"65°/6s", 65, 6, true}, TResult{"70°/24s", 70, 24, false}, std::nullopt};
        b.outcome = archive::Outcome::MixerOff;
        // Its UTC start is on the 14th, but at +01:00 it began on the 15th at 00:30.
        TBatchRecord c = Batch(3, "R7", 1, kLateEvening - kDayMs, 60);  // no results
        c.outcome = archive::Outcome::Restarted;
        for (const TBatchRecord& r : {a, b, c}) store_->Save(r);
    }

    testsupport::TempDir dir_;
    // Declared after the directory, so it is destroyed first and the store is gone before its
    // directory object.
    std::unique_ptr<archive::TStore> store_;
};

TEST_F(StoreStats, CountsAndSpreadPerRecipe) {
    const std::vector<archive::TGroupStats> groups = store_->Stats({}, GroupBy::Recipe);
    ASSERT_EQ(groups.size(), 2u);
    const archive::TGroupStats& r12 = groups[0];
    EXPECT_EQ(r12.group, "R12");
    EXPECT_EQ(r12.batches, 2);
    EXPECT_EQ(r12.discharged, 2);  // batch 2's T2 says a discharge came after the mixer went off
    EXPECT_EQ(r12.above, 1);       // batch 1 (T2 71, T3 75); batch 2's 70 is at the level

    const archive::TSummary& t1 = r12.results[archive::T1].value;
    EXPECT_EQ(t1.count, 2);
    EXPECT_DOUBLE_EQ(t1.mean, 63.0);
    ASSERT_TRUE(t1.deviation.has_value());
    EXPECT_DOUBLE_EQ(*t1.deviation, std::sqrt(8.0));  // sample: ((61-63)^2 + (65-63)^2) / (2-1)
    EXPECT_EQ(t1.min, 61);
    EXPECT_EQ(t1.max, 65);
    EXPECT_EQ(r12.results[archive::T1].seconds.deviation, 0.0);
    const archive::TResultStats& t2 = r12.results[archive::T2];
    EXPECT_DOUBLE_EQ(t2.seconds.mean, 22.0);
    EXPECT_EQ(t2.seconds.min, 20);
    EXPECT_EQ(t2.seconds.max, 24);
    EXPECT_EQ(t2.above, 1);
    const archive::TResultStats& t3 = r12.results[archive::T3];
    EXPECT_EQ(t3.value.count, 1);
    EXPECT_EQ(t3.value.deviation, std::nullopt);  // no spread of one
    EXPECT_EQ(t3.value.min, 75);

    const archive::TGroupStats& r7 = groups[1];
    EXPECT_EQ(r7.group, "R7");
    EXPECT_EQ(r7.batches, 1);
    EXPECT_EQ(r7.discharged, 0);
    EXPECT_EQ(r7.above, 0);
    for (const archive::TResultStats& r : r7.results) EXPECT_EQ(r.value.count, 0);
}

TEST_F(StoreStats, GroupsAndTheFilter) {
    auto groups = [&](const archive::TFilter& filter, GroupBy by) {
        std::vector<std::pair<std::string, int64_t>> out;
        for (const archive::TGroupStats& g : store_->Stats(filter, by)) out.emplace_back(g.group, g.batches);
        return out;
    };
    using Groups = std::vector<std::pair<std::string, int64_t>>;
    EXPECT_EQ(groups({}, GroupBy::All), (Groups{{"", 3}}));
    EXPECT_EQ(groups({}, GroupBy::Class), (Groups{{"1", 1}, {"2", 2}}));
    EXPECT_EQ(groups({}, GroupBy::Order), (Groups{{"O0", 1}, {"O1", 2}}));
    // The local day, in the zone of this process, whatever offset a batch was
    // stored with: in Berlin batches 1 and 2 (a minute apart, stored at
    // +01:00 and +00:00) began on the 16th, batch 3 on the 15th.
    {
        const testsupport::ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(groups({}, GroupBy::Day), (Groups{{"2026-12-15", 1}, {"2026-12-16", 2}}));
    }
    archive::TFilter since, until, recipeAndOrder, none;
    since.sinceUtcMs = kLateEvening;
    until.untilUtcMs = kLateEvening;
    recipeAndOrder.recipe = "R12";
    recipeAndOrder.order = "O1";
    none.recipe = "none";
    EXPECT_EQ(groups(since, GroupBy::All), (Groups{{"", 2}}));
    EXPECT_EQ(groups(until, GroupBy::Recipe), (Groups{{"R7", 1}}));
    EXPECT_EQ(groups(recipeAndOrder, GroupBy::Recipe), (Groups{{"R12", 1}}));
    EXPECT_EQ(groups(none, GroupBy::All), Groups{});
}

// Discharged: every batch that saw a discharge, whatever ended its record
// (an older archive's "chart full" or "mixer off" of a batch discharged
// later), and only those.
TEST(StoreStatsDischarged, EveryBatchThatSawADischarge) {
    struct Case {
        archive::Outcome outcome;
        bool t2, chartFull, discharged;
    };
    using enum archive::Outcome;
    const Case cases[] = {
        {Discharged, true, false, true},
        {Discharged, true, true, true},
        {ChartFull, true, true, true},
        {MixerOff, true, false, true},
        {ChartFull, false, true, false},
        {MixerOff, false, false, false},
        {EndedWithoutDischarge, false, false, false},
        {Restarted, false, false, false},
        {Stopped, false, true, false},
        {Interrupted, false, false, false},
        {Running, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(archive::OutcomeText(c.outcome)) + (c.t2 ? " with T2" : "") +
                     (c.chartFull ? ", chart full" : ""));
        testsupport::TempDir dir;
        auto store = archive::TStore::OpenForWriting(dir / "batches.db");
        TBatchRecord r = Batch(1, "R", 1, kLateEvening, 60);
        r.outcome = c.outcome;
        r.chartFull = c.chartFull;
        if (c.t2) r.results[archive::T2] = TResult{"70°/24s", 70, 24, true};
        store->Save(r);
        EXPECT_EQ(store->Stats({}, GroupBy::All)[0].discharged, c.discharged ? 1 : 0);
        EXPECT_EQ(archive::Discharged(r), c.discharged);
    }
}

}  // namespace
