// stats: per group the count, the discharged, and the spread of T1, T2 and
// T3, as a table, CSV or JSON.
#include "tests/batches/csvread.h"
#include "tests/batches/fixture.h"
#include "tools/batches/commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr batches::TRun kStats{"stats", batches::RunStats};

class Stats : public batchtests::FixtureArchive {};

// The header after its first cell, which names the grouping, so a test puts "recipe," in front.
// Three cells count batches, then T1, T2 and T3 have ten each.
constexpr char kColumns[] =
    "batches,discharged,above,"
    "t1_count,t1_value_mean,t1_value_sd,t1_value_min,t1_value_max,"
    "t1_seconds_mean,t1_seconds_sd,t1_seconds_min,t1_seconds_max,t1_above,"
    "t2_count,t2_value_mean,t2_value_sd,t2_value_min,t2_value_max,"
    "t2_seconds_mean,t2_seconds_sd,t2_seconds_min,t2_seconds_max,t2_above,"
    "t3_count,t3_value_mean,t3_value_sd,t3_value_min,t3_value_max,"
    "t3_seconds_mean,t3_seconds_sd,t3_seconds_min,t3_seconds_max,t3_above\r\n";

TEST_F(Stats, CsvPerRecipe) {
    // R12 (level 70): batches 1 and 3 with results, 4 still running; R7
    // (level 50): batch 2 with T1 only.
    const batchtests::TRun run = Run(kStats, {"--by", "recipe", "--format", "csv"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    // Worked for T1 of R12: 61 and 65 have the mean 63, their squared deviations add up to 8, and
    // divided by n - 1 = 1 that gives the root 2.83. One value alone has no such deviation, so
    // R7's sd cells stay empty; without results all eight figures are empty, but the count and the
    // number above are 0.
    EXPECT_EQ(run.out, std::string("recipe,") + kColumns +
                           "R12,3,2,2,"
                           "2,63.00,2.83,61,65,6.00,0.00,6,6,0,"
                           "2,70.00,2.83,68,72,25.50,6.36,21,30,1,"
                           "2,79.00,2.83,77,81,16.00,1.41,15,17,2\r\n"
                           "R7,1,0,1,"
                           "1,55.00,,55,55,6.00,,6,6,1,"
                           "0,,,,,,,,,0,"
                           "0,,,,,,,,,0\r\n");
}

TEST_F(Stats, GroupsAndFilters) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> groups;  // the first cells of the rows, up to "above"
    };
    // Without --by the one group is "all". --since includes the day it names and --until stops
    // before it: with today as 2026-12-16, only R12's batch of the 15th is left. A filter that
    // matches nothing gives no row, not a row of zeros.
    const Case cases[] = {
        {{}, {"all,4,2,3"}},
        {{"--by", "class"}, {"1,1,0,1", "2,3,2,2"}},
        {{"--by", "order"}, {"4711,2,1,2", "4712,2,1,1"}},
        {{"--by", "day"}, {"2026-12-15,2,1,2", "2026-12-16,2,1,1"}},
        {{"--by", "day", "--since", "today"}, {"2026-12-16,2,1,1"}},
        {{"--until", "today", "--recipe", "R12"}, {"all,1,1,1"}},
        {{"--order", "none"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        std::vector<std::string> words = c.words;
        words.insert(words.end(), {"--format", "csv"});
        const batchtests::TRun run = Run(kStats, words);
        EXPECT_EQ(run.code, 0);
        std::vector<std::string> groups;
        // row is the newline before the row to read, which skips the header; the loop ends once
        // that newline is the last character.
        for (size_t row = run.out.find('\n'); row + 1 < run.out.size(); row = run.out.find('\n', row + 1)) {
            const std::string line = run.out.substr(row + 1);
            size_t end = 0;
            // Each turn moves end past one more comma: in "all,4,2,3,..." it goes 4, 6, 8, 10, and
            // the cut at end - 1 drops the fourth comma.
            for (int comma = 0; comma < 4; ++comma) end = line.find(',', end) + 1;
            groups.push_back(line.substr(0, end - 1));
        }
        EXPECT_EQ(groups, c.groups) << run.out;
    }
}

// A batch counts as above its threshold when any of its results is, the
// last one taken or not; each result counts on its own.
TEST_F(Stats, ABatchIsAboveItsThresholdWhenAnyOfItsResultsIs) {
    for (const archive::TBatchRecord& r : batchtests::AboveRecords()) Add(r);
    // The date keeps the fixture's own batches, of the 15th and 16th, out of the groups.
    const batchtests::TRun run = Run(kStats, {"--since", "2026-12-17", "--by", "order", "--format", "csv"});
    EXPECT_EQ(run.code, 0);
    const batchtests::CsvRows rows = batchtests::ReadCsv(run.out);
    ASSERT_EQ(rows.size(), 5u) << run.out;
    // The order, the batch above, and T1, T2 and T3 above.
    const std::vector<std::vector<std::string>> expected = {
        {"first", "1", "1", "0", "0"},
        {"middle", "1", "0", "1", "0"},
        {"none", "0", "0", "0", "0"},
        {"two-taken", "1", "1", "0", "0"},
    };
    // Found by name in the header, so the test does not depend on where the columns stand.
    std::vector<size_t> columns;
    for (const char* name : {"order", "above", "t1_above", "t2_above", "t3_above"})
        columns.push_back(size_t(std::find(rows[0].begin(), rows[0].end(), name) - rows[0].begin()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(row.size(), rows[0].size()) << run.out;
        std::vector<std::string> got;
        for (size_t column : columns) got.push_back(row[column]);
        EXPECT_EQ(got, expected[i]) << run.out;
    }
}

TEST_F(Stats, TableAndJson) {
    // The order leaves one batch per class, hence the blank sd. The group's own cells stand on its
    // T1 line only, and T2 and T3 keep their lines even without a result, as in class 1.
    EXPECT_EQ(Run(kStats, {"--by", "class", "--order", "4711"}).out,
              "class  batches  discharged  above      n  mean   sd  min  max  s mean  s sd  s min  s max  above\n"
              "1      1        0           1      T1  1  55.00      55   55   6.00          6      6      1\n"
              "                                   T2  0                                                   0\n"
              "                                   T3  0                                                   0\n"
              "2      1        1           1      T1  1  65.00      65   65   6.00          6      6      0\n"
              "                                   T2  1  72.00      72   72   21.00         21     21     1\n"
              "                                   T3  1  81.00      81   81   15.00         15     15     1\n");

    const batchtests::TRun json = Run(kStats, {"--by", "recipe", "--format", "json"});
    QJsonParseError error{};
    const QJsonArray groups = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]["by"].toString(), "recipe");
    EXPECT_EQ(groups[0]["group"].toString(), "R12");
    EXPECT_EQ(groups[0]["batches"].toInt(), 3);
    // Not rounded to two places as in the CSV: 21 and 30 lie 4.5 either side of 25.5, and the root
    // of 40.5 is 6.364.
    EXPECT_NEAR(groups[0]["t2"]["seconds"]["sd"].toDouble(), 6.364, 0.001);
    EXPECT_EQ(groups[0]["t3"]["value"]["max"].toInt(), 81);
    EXPECT_TRUE(groups[1]["t1"]["value"]["sd"].isNull());
    // With no result the whole object is null; with a single one, as for T1 above, only its sd is.
    EXPECT_TRUE(groups[1]["t2"]["value"].isNull());
    EXPECT_EQ(groups[1]["t2"]["count"].toInt(), 0);
}

}  // namespace

namespace {

// The shifts by --shifts, else by [Batches] Shifts of the configuration,
// else 06:00, 14:00 and 22:00; each named by its start, in local time.
TEST_F(Stats, ShiftsOfTheOptionTheSettingOrTheDefault) {
    const testsupport::TempDir root;
    const std::filesystem::path ini = root / "mixsys" / "consist" / "kordavo.ini";
    std::filesystem::create_directories(ini.parent_path());
    // Runs stats by shift with the given setting and returns the first two cells of each row,
    // header included, or the error text alone if it fails. It goes past Run because args.root has
    // to point at the temporary configuration.
    auto shifts = [&](const std::string& setting, std::vector<std::string> words) {
        // Written on every call, so no setting is left over from the call before.
        testsupport::WriteFile(ini, setting.empty() ? "" : "[Batches]\r\nShifts=" + setting + "\r\n");
        words.insert(words.end(), {"--by", "shift", "--format", "csv", "--archive", path().string()});
        std::ostringstream out, err;
        const int code = batches::Guarded(err, [&] {
            batches::Args args = batches::ParseArgs(batches::FindVerb("stats")->command, words, batchtests::kNowUtcMs);
            args.root = root.path();
            return batches::RunStats(args, out, err);
        });
        std::vector<std::string> groups;
        for (const auto& row : batchtests::ReadCsv(out.str())) groups.push_back(row[0] + " " + row[1]);
        if (code != 0) groups = {err.str()};
        return groups;
    };
    using Groups = std::vector<std::string>;
    EXPECT_EQ(shifts("", {}),
              (Groups{"shift batches", "2026-12-15 06:00 1", "2026-12-15 14:00 1", "2026-12-16 06:00 2"}));
    // The starts need not be in order. The two batches of the 15th, apart under the default at
    // 06:00 and 14:00, now share the shift from 07:30.
    EXPECT_EQ(shifts("19:30,07:30", {}), (Groups{"shift batches", "2026-12-15 07:30 2", "2026-12-16 07:30 2"}));
    // The option wins over the setting. A single start makes shifts of a whole day, so the morning
    // batch of the 15th belongs to the shift begun on the 14th at 14:30.
    EXPECT_EQ(shifts("19:30,07:30", {"--shifts", "14:30"}),
              (Groups{"shift batches", "2026-12-14 14:30 1", "2026-12-15 14:30 3"}));
    EXPECT_EQ(shifts("6am", {}),
              (Groups{"kordavo-batches: [Batches] Shifts=6am of " + ini.string() + " is not HH:MM,HH:MM,...\n"}));
}

}  // namespace
