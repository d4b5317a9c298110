// list: the batches a filter selects, as a table, CSV or JSON.
#include "archive/store.h"
#include "tests/batches/fixture.h"
#include "tools/batches/commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr batches::TRun kList{"list", batches::RunList};

constexpr char kHeader[] = "id,start,end,class,order,recipe,state,volume,t1,t2,t3,outcome\r\n";
// Indexed by id minus one. Each row ends in CRLF, and an absent value leaves its field empty:
// batch 2 has no volume, t2 or t3, batch 4 no end. Batch 2's state holds a comma and quotes, so
// the field is quoted and its inner quotes doubled.
const std::string kRows[] = {
    "1,2026-12-15T08:00:00+01:00,2026-12-15T08:02:05+01:00,2,4711,R12,ok,2.5,65°/6s,72°/21s,81°/15s,discharged\r\n",
    "2,2026-12-15T14:30:00+01:00,2026-12-15T14:31:10+01:00,1,4711,R7,\"wet, \"\"very\"\"\",,55°/6s,,,mixer off\r\n",
    "3,2026-12-16T09:15:00+01:00,2026-12-16T09:17:30+01:00,2,4712,R12,ok,2.5,61°/6s,68°/30s,77°/17s,discharged\r\n",
    "4,2026-12-16T13:00:00+01:00,,2,4712,R12,ok,2.5,,,,running\r\n",
};

class List : public batchtests::FixtureArchive {};

TEST_F(List, CsvRowsOfWhatTheFilterSelects) {
    struct Case {
        std::vector<std::string> filter;
        std::vector<int> ids;
    };
    // The ids hold only for a clock that reads a time on 2026-12-16: "today" keeps 3 and drops 2,
    // and 2h back must fall after 09:15 and no later than 13:00, so now lies after 11:15 and no
    // later than 15:00. Options narrow each other: 71 is part of all four orders, 7 only of recipe
    // R7, which leaves batch 2. Read as a wildcard, 1_ would match the 11 of 4711 and the 12 of
    // 4712.
    const Case cases[] = {
        {{}, {1, 2, 3, 4}},
        {{"--since", "today"}, {3, 4}},
        {{"--since", "yesterday", "--until", "today"}, {1, 2}},
        {{"--since", "2026-12-15 14:30"}, {2, 3, 4}},  // at or after
        {{"--until", "2026-12-15T14:30:00"}, {1}},     // before
        {{"--since", "2h"}, {4}},
        {{"--since", "7d"}, {1, 2, 3, 4}},
        {{"--recipe", "R12"}, {1, 3, 4}},
        {{"--order", "4711"}, {1, 2}},
        {{"--recipe", "R12", "--order=4711"}, {1}},
        {{"--recipe", "R1", "--exact"}, {}},
        {{"--recipe", "r1"}, {1, 3, 4}},  // a part of it, case aside
        {{"--order", "71", "--recipe", "7"}, {2}},
        {{"--recipe", "r12", "--exact"}, {}},
        {{"--order", "1_"}, {}},  // LIKE's wildcards stand for themselves
        {{"--recipe", "%"}, {}},
        {{"--class", "1"}, {2}},
        {{"--outcome", "mixer off"}, {2}},
        {{"--outcome", "running", "--since", "09:26"}, {4}},  // a time of today
        {{"--since", "09:15", "--until", "2026-12-16 13:00"}, {3}},
        {{"--above"}, {1, 2, 3}},  // 4 is running: no result yet
        {{"--above", "--class", "2", "--until", "today"}, {1}},
        {{"--since", "2026-12-17"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.filter));
        std::vector<std::string> words = c.filter;
        words.insert(words.end(), {"--format", "csv"});
        std::string expected = kHeader;
        // With no ids the header stands alone: a filter that matches nothing still succeeds, with
        // exit code 0 and no message.
        for (int id : c.ids) expected += kRows[id - 1];
        const batchtests::TRun run = Run(kList, words);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
    }
}

// The degree sign is one character but two bytes in UTF-8, so 65°/6s is 6 wide, not 7. Padding by
// bytes would make the t1 heading and batch 4's empty t1 one column wider than the cells that hold
// the sign.
TEST_F(List, TableColumnsAlignInCharacters) {
    const batchtests::TRun run = Run(kList, {"--recipe", "R12"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out,
              "id  start                      end                        class  order  recipe  state  volume  t1      "
              "t2       t3       outcome\n"
              "1   2026-12-15T08:00:00+01:00  2026-12-15T08:02:05+01:00  2      4711   R12     ok     2.5     65°/6s  "
              "72°/21s  81°/15s  discharged\n"
              "3   2026-12-16T09:15:00+01:00  2026-12-16T09:17:30+01:00  2      4712   R12     ok     2.5     61°/6s  "
              "68°/30s  77°/17s  discharged\n"
              "4   2026-12-16T13:00:00+01:00                             2      4712   R12     ok     2.5             "
              "                  running\n");
}

TEST_F(List, JsonIsAnArrayOfRecordsWithoutCurves) {
    const batchtests::TRun run = Run(kList, {"--order", "4711", "--format", "json"});
    ASSERT_EQ(run.code, 0);
    QJsonParseError error{};
    const QJsonArray batches = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    // The indexing below needs two elements, so any other count ends the test here.
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0]["id"].toInt(), 1);
    EXPECT_EQ(batches[1]["state"].toString(), "wet, \"very\"");
    EXPECT_TRUE(batches[1]["t2"].isNull());
    EXPECT_FALSE(batches[0].toObject().contains("steps"));

    const batchtests::TRun none = Run(kList, {"--recipe", "none", "--format", "json"});
    EXPECT_EQ(none.out, "[\n]\n");
}

// The outcome says what the plant did, and that the chart filled when it
// did; a record of an older archive keeps its "chart full".
TEST_F(List, TheOutcomeAndTheChartFilling) {
    struct Case {
        archive::Outcome outcome;
        bool chartFull;
        const char* cell;
    };
    // The suffix follows the chartFull flag, whatever of the first two outcomes it comes with; the
    // outcome ChartFull already says it and gets no second mention.
    const Case cases[] = {
        {archive::Outcome::Discharged, true, "discharged (chart full)"},
        {archive::Outcome::EndedWithoutDischarge, false, "ended without discharge"},
        {archive::Outcome::EndedWithoutDischarge, true, "ended without discharge (chart full)"},
        {archive::Outcome::ChartFull, true, "chart full"},
    };
    {
        auto writer = archive::TStore::OpenForWriting(path());
        // Batch 3 started on the day that "today" means, so its copies pass the --since filter
        // below.
        archive::TBatchRecord r = *writer->Batch(3, false);
        for (const Case& c : cases) {
            // The copies take ids 4 to 7, the first being the id of the fixture's running batch,
            // and start one second apart, from 09:15:01 to 09:15:04.
            ++r.id;
            r.start.utcMs += 1000;
            r.outcome = c.outcome;
            r.chartFull = c.chartFull;
            writer->Save(r);
        }
    }
    const std::string table = Run(kList, {"--since", "today"}).out;
    const std::string csv = Run(kList, {"--since", "today", "--format", "csv"}).out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // The separator before and the line end after pin the whole last cell: "chart full" can't
        // be found inside "discharged (chart full)", nor the plain "ended without discharge" in
        // the one with the suffix.
        EXPECT_NE(table.find(std::string("  ") + c.cell + "\n"), std::string::npos) << table;
        EXPECT_NE(csv.find(std::string(",") + c.cell + "\r\n"), std::string::npos) << csv;
    }
}

}  // namespace
