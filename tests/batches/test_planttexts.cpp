// The plant's texts as the engineer's tools show them: CSV that a
// spreadsheet opens as texts, never as formulas; tables whose control
// characters reach the terminal escaped; JSON as it is.
#include "tests/batches/csvread.h"
#include "tests/batches/fixture.h"
#include "tools/batches/commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr batches::TRun kList{"list", batches::RunList};
constexpr batches::TRun kShow{"show", batches::RunShow};
constexpr batches::TRun kStats{"stats", batches::RunStats};

// Batch 5, on the 17th, the only one there, with RECIPE as its recipe and
// a value of -2 shown in its curve and taken as T1.
archive::TBatchRecord WithRecipe(const std::string& recipe) {
    archive::TBatchRecord r = batchtests::FixtureRecords()[0];
    r.id = 5;
    r.start.utcMs = r.start.utcMs + 2 * 86'400'000;
    r.end = r.start;
    r.recipe = recipe;
    r.results = {archive::TResult{"-2°/0s", -2, 0, true}, std::nullopt, std::nullopt};
    r.steps = {{0, -2}};
    r.ticks = {{0, -2.5F}};
    return r;
}

constexpr char kHeader[] = "id,start,end,class,order,recipe,state,volume,t1,t2,t3,outcome\r\n";

class PlantTexts : public batchtests::FixtureArchive {};

TEST_F(PlantTexts, CsvTextsThatLookLikeFormulasGetAnApostrophe) {
    struct Case {
        std::string recipe, cell;
    };
    const Case cases[] = {
        {R"x(=HYPERLINK("http://x.example/","open"))x", R"x("'=HYPERLINK(""http://x.example/"",""open"")")x"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"-2+3", "'-2+3"},
        {"\tR12", "'\tR12"},
        {"\rR12", "\"'\rR12\""},
        {"R-12=", "R-12="},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        Add(WithRecipe(c.recipe));
        const batchtests::TRun run = Run(kList, {"--since", "2026-12-17", "--format", "csv"});
        EXPECT_EQ(run.code, 0);
        // The result's text, a text too, begins with "-"; the id and the class are numbers.
        EXPECT_EQ(run.out, std::string(kHeader) + "5,2026-12-17T08:00:00+01:00,2026-12-17T08:00:00+01:00,2,4711," +
                               c.cell + ",ok,2.5,'-2°/0s,,,discharged\r\n");
        EXPECT_EQ(Run(kShow, {"5", "--format", "csv"}).out, run.out);
        // The group is a text; a negative number stays a number, in stats and in the curve.
        const std::string stats = Run(kStats, {"--since", "2026-12-17", "--by", "recipe", "--format", "csv"}).out;
        const std::string group = c.cell + ",1,1,0,1,-2.00,,-2,-2,";
        EXPECT_EQ(stats.substr(stats.find("\r\n") + 2, group.size()), group) << stats;
        EXPECT_EQ(Run(kShow, {"5", "--curve", "--format", "csv"}).out, "seconds,displayed,plant\r\n0.00,-2,-2.5\r\n");
    }
}

// A text that holds a line break is quoted: read back, the batch is one
// row and the text is whole in its field, in the listing and in stats.
TEST_F(PlantTexts, CsvReadBackKeepsALineBreakInItsField) {
    for (const std::string recipe : {"R12\nwet", "R12\r\nwet", "\nR12", "R12\n", "R\n1,2"}) {
        SCOPED_TRACE(::testing::PrintToString(recipe));
        Add(WithRecipe(recipe));
        for (const batchtests::TRun& run :
             {Run(kList, {"--since", "2026-12-17", "--format", "csv"}), Run(kShow, {"5", "--format", "csv"})}) {
            const batchtests::CsvRows rows = batchtests::ReadCsv(run.out);
            ASSERT_EQ(rows.size(), 2u) << run.out;
            ASSERT_EQ(rows[1].size(), rows[0].size()) << run.out;
            EXPECT_EQ(rows[1][5], recipe) << run.out;
            EXPECT_EQ(rows[1][11], "discharged") << run.out;
        }
        const batchtests::TRun stats = Run(kStats, {"--since", "2026-12-17", "--by", "recipe", "--format", "csv"});
        const batchtests::CsvRows rows = batchtests::ReadCsv(stats.out);
        ASSERT_EQ(rows.size(), 2u) << stats.out;
        EXPECT_EQ(rows[1][0], recipe) << stats.out;
        EXPECT_EQ(rows[1].size(), rows[0].size()) << stats.out;
    }
}

TEST_F(PlantTexts, TablesShowControlCharactersEscaped) {
    struct Case {
        std::string recipe, shown;
    };
    const Case cases[] = {
        {"\x1b]0;owned\a", "\\x1b]0;owned\\x07"},
        {"R12\rR99", "R12\\x0dR99"},
        {"R12\b\b\b", "R12\\x08\\x08\\x08"},
        {"R\t1\n2", "R\\x091\\x0a2"},
        {std::string("R\0", 2) + "\x7f", "R\\x00\\x7f"},
        {"Zürich 2\\3", "Zürich 2\\3"},
    };
    const auto raw = [](const std::string& out) {
        return std::count_if(out.begin(), out.end(),
                             [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Add(WithRecipe(c.recipe));
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"--since", "2026-12-17"}, std::vector<std::string>{"5"}}) {
            const batchtests::TRun run = Run(words.size() == 1 ? kShow : kList, words);
            EXPECT_EQ(run.code, 0);
            EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
            EXPECT_EQ(raw(run.out), 0) << run.out;
        }
        const batchtests::TRun stats = Run(kStats, {"--since", "2026-12-17", "--by", "recipe"});
        EXPECT_NE(stats.out.find(c.shown), std::string::npos) << stats.out;
        EXPECT_EQ(raw(stats.out), 0) << stats.out;

        const QJsonArray json =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(Run(kList, {"--since", "2026-12-17", "--format", "json"}).out))
                .array();
        ASSERT_EQ(json.size(), 1);
        EXPECT_EQ(json[0]["recipe"].toString().toStdString(), c.recipe);
    }
}

}  // namespace
