// The control chart's numbers: limits from the moving range and the Western
// Electric rules, on series whose breaks are known by hand.
#include "tools/batches/controlchart.h"
#include "tools/batches/labelplace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using batches::RulesBroken;
using batches::TControlLimits;
using Rules = std::vector<std::vector<int>>;

// CL 60, sigma 2: 1 sigma at 58 and 62, 2 sigma at 56 and 64, 3 sigma at 54
// and 66.
const TControlLimits kLimits{60, 2 * batches::kD2, 2};

TEST(ControlChart, LimitsFromTheMovingRange) {
    // Mean 62; moving ranges 4, 2, 1, 2, mean 2.25; sigma 2.25 / 1.128.
    const std::vector<double> values = {60, 64, 62, 61, 63};
    const auto limits = batches::LimitsOf(values);
    ASSERT_TRUE(limits);
    EXPECT_DOUBLE_EQ(limits->centre, 62);
    EXPECT_DOUBLE_EQ(limits->movingRange, 2.25);
    EXPECT_NEAR(limits->Upper(), 67.9840, 1e-4);
    EXPECT_NEAR(limits->Lower(), 56.0160, 1e-4);
    EXPECT_NEAR(limits->MovingRangeUpper(), 7.35075, 1e-5);
    EXPECT_FALSE(batches::LimitsOf(std::vector<double>{60}));
}

TEST(ControlChart, EachRuleFiresWhereItsPatternCompletes) {
    const std::vector<double> values = {60, 67, 60,              // 1: 67 beyond 3 sigma
                                        60, 65, 59, 65,          // 2: the second 65, two of three beyond 2 sigma above
                                        60, 57, 57, 61, 57, 57,  // 3: the fourth 57, four of five beyond 1 sigma below
                                        60, 61, 61, 61, 61, 61, 61, 61, 61,  // 4: the eighth 61 above the centre line
                                        61, 60};  // the row goes on (4), then ends on the line
    Rules expected(values.size());
    expected[1] = {1};
    expected[6] = {2};
    expected[12] = {3};
    expected[21] = {4};
    expected[22] = {4};
    EXPECT_EQ(RulesBroken(values, kLimits), expected);
}

TEST(ControlChart, ARunThatBreaksNone) {
    // 66 lies at 3 sigma, not beyond; 63 and 66 are one beyond 2 sigma of
    // three; seven in a row above.
    const std::vector<double> values = {59, 61, 63, 59, 66, 61, 61, 61, 61, 61, 61, 59, 57, 59, 57};
    EXPECT_EQ(RulesBroken(values, kLimits), Rules(values.size()));
}

TEST(ControlChart, APointBreaksSeveralRules) {
    // The last: beyond 3 sigma, two of three beyond 2 sigma, four of five
    // beyond 1 sigma, the eighth above.
    const std::vector<double> values = {61, 61, 61, 61, 63, 63, 65, 67};
    EXPECT_EQ(RulesBroken(values, kLimits).back(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ControlChart, PointsAndMovingRangesOfTheBatchesWithTheResult) {
    std::vector<archive::TBatchRecord> records(4);
    const int32_t values[] = {60, 0, 64, 61};
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].id = int64_t(i) + 1;
        if (i != 1) records[i].results[archive::T2] = archive::TResult{"", values[i], 20, true};
    }
    const auto chart = batches::ControlChartOf(records, archive::T2);
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->points.size(), 3u);
    EXPECT_EQ(chart->points[1].id, 3);
    EXPECT_EQ(chart->points[0].movingRange, std::nullopt);
    EXPECT_EQ(chart->points[1].movingRange, 4);
    EXPECT_EQ(chart->points[2].movingRange, 3);
    EXPECT_NEAR(chart->limits.centre, 185.0 / 3, 1e-9);
    // Frozen from a baseline: its limits, these points.
    const std::vector<archive::TBatchRecord> baseline = {records[0], records[2]};
    EXPECT_DOUBLE_EQ(batches::ControlChartOf(records, archive::T2, &baseline)->limits.centre, 62);
}

TEST(LabelPlace, LabelsSpreadApartWithinTheirPanel) {
    struct Case {
        std::vector<double> wanted;
        std::vector<double> placed;
    };
    const Case cases[] = {
        {{50, 20, 80}, {50, 20, 80}},  // apart already: where they want
        {{50, 52, 20}, {50, 60, 20}},  // the lower of two moves down
        {{95, 96}, {80, 90}},          // at the bottom they move up
        {{0, 3, 4}, {5, 15, 25}},      // at the top, down
        {{40, 40, 40}, {40, 50, 60}},  // equal: in their order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.wanted));
        EXPECT_EQ(batches::SpreadApart(c.wanted, 10, 0, 95), c.placed);
    }
}

}  // namespace
