// show: one batch's record, or its curve, as a table, CSV or JSON.
#include "tests/batches/fixture.h"
#include "tools/batches/commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Runs the show verb on single batches of the fixture archive and compares its output with the
// exact text expected, since other programs may read the CSV and a change of one space or line end
// counts. JSON is parsed instead and checked by a few of its fields. The record and the curve are
// two views of the same batch, chosen by --curve, and each is tried in all three formats.
constexpr batches::TRun kShow{"show", batches::RunShow};

class Show : public batchtests::FixtureArchive {};

TEST_F(Show, TheRecord) {
    const batchtests::TRun csv = Run(kShow, {"2", "--format", "csv"});
    EXPECT_EQ(csv.code, 0);
    // The state of batch 2 holds a comma and quotes, so the field is quoted and its inner quotes
    // doubled. Values it lacks, such as the volume, T2 and T3, are left empty.
    EXPECT_EQ(csv.out,
              "id,start,end,class,order,recipe,state,volume,t1,t2,t3,outcome\r\n"
              "2,2026-12-15T14:30:00+01:00,2026-12-15T14:31:10+01:00,1,4711,R7,\"wet, \"\"very\"\"\",,55°/6s,,,"
              "mixer off\r\n");

    const batchtests::TRun table = Run(kShow, {"3"});
    EXPECT_EQ(table.code, 0);
    // The brackets spell out the number, the seconds and the taken flag that are stored beside a
    // result's text.
    EXPECT_EQ(table.out,
              "id       3\n"
              "start    2026-12-16T09:15:00+01:00\n"
              "end      2026-12-16T09:17:30+01:00\n"
              "class    2\n"
              "codes    2 0\n"
              "order    4712\n"
              "recipe   R12\n"
              "state    ok\n"
              "volume   2.5\n"
              "level    70\n"
              "time1    6\n"
              "time2    15\n"
              "range    100\n"
              "t1       61°/6s  (61 at 6 s, taken by the plant)\n"
              "t2       68°/30s  (68 at 30 s, not taken by the plant)\n"
              "t3       77°/17s  (77 at 17 s, taken by the plant)\n"
              "outcome  discharged\n");
    const std::string running = Run(kShow, {"4"}).out;
    // The line ends on both sides make sure the dash is the whole value.
    EXPECT_NE(running.find("\nend      -\n"), std::string::npos) << running;
    EXPECT_NE(running.find("\nt1       -\n"), std::string::npos) << running;

    const batchtests::TRun json = Run(kShow, {"1", "--format=json"});
    const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(record["id"].toInt(), 1);
    EXPECT_EQ(record["t3"]["text"].toString(), "81°/15s");
    // An absent key would also pass on output that failed to parse, so the two checks before it
    // matter.
    EXPECT_FALSE(record.contains("ticks"));
}

TEST_F(Show, TheCurveOneRowPerTickWithWhatTheChartShowedThen) {
    const batchtests::TRun csv = Run(kShow, {"1", "--curve", "--format", "csv"});
    EXPECT_EQ(csv.code, 0);
    // Steps at 200, 400 and 1050 ms showed 10, 12 and 20.
    EXPECT_EQ(csv.out,
              "seconds,displayed,plant\r\n"
              "0.00,,0\r\n"
              "0.05,,9.5\r\n"
              "0.10,,10.25\r\n"
              "0.15,,11\r\n"
              "0.20,10,12.1\r\n"
              "1.24,20,0.1\r\n");
    EXPECT_EQ(Run(kShow, {"2", "--curve", "--format", "csv"}).out, "seconds,displayed,plant\r\n");

    EXPECT_EQ(Run(kShow, {"--curve", "1"}).out,
              "seconds  displayed  plant\n"
              "0.00                0\n"
              "0.05                9.5\n"
              "0.10                10.25\n"
              "0.15                11\n"
              "0.20     10         12.1\n"
              "1.24     20         0.1\n");

    const QJsonObject record =
        QJsonDocument::fromJson(QByteArray::fromStdString(Run(kShow, {"1", "--curve", "--format", "json"}).out))
            .object();
    // JSON keeps the steps apart from the ticks, so the 12 is there, and times stay in whole
    // milliseconds.
    EXPECT_EQ(record["steps"].toArray().size(), 3);
    EXPECT_EQ(record["ticks"][5][0].toInt(), 1235);
}

TEST_F(Show, RefusesWhatIsNotOneKnownId) {
    struct Case {
        std::vector<std::string> words;
        int code;
        std::string err;
    };
    // An unknown id is a failure with code 1, while a missing, second or malformed one is wrong
    // usage with code 2. The whole word must be a number, so 1x is not read as 1, and 0 is no id.
    const Case cases[] = {
        {{"99"}, 1, "kordavo-batches: no batch 99 in " + path().string() + "\n"},
        {{"99", "--curve"}, 1, "kordavo-batches: no batch 99 in " + path().string() + "\n"},
        {{}, 2, "kordavo-batches: show takes one batch id: show ID\n"},
        {{"1", "2"}, 2, "kordavo-batches: show takes one batch id: show ID\n"},
        {{"abc"}, 2, "kordavo-batches: not a batch id: 'abc'\n"},
        {{"1x"}, 2, "kordavo-batches: not a batch id: '1x'\n"},
        {{"0"}, 2, "kordavo-batches: not a batch id: '0'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const batchtests::TRun run = Run(kShow, c.words);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
