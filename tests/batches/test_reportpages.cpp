// The report's PDF as a reader has it: pdftotext's text and pdfinfo's
// figures of a busy day, and its pages rendered by pdftoppm.
#include "tests/batches/fixture.h"
#include "tests/e2e/process.h"
#include "tools/batches/pictures.h"
#include "tools/batches/reportlayout.h"

#include "archive/store.h"

#include <QImage>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kFirstId = 149'501;
constexpr int kBusyDay = 411;

// The standard output of ARGV, run to its end, through FILE.
std::string Output(const std::vector<std::string>& argv, const fs::path& file) {
    std::vector<std::string> shell = {"sh", "-c", "\"$@\" > \"$0\"", file.string()};
    shell.insert(shell.end(), argv.begin(), argv.end());
    EXPECT_EQ(e2e::Run(shell, {}), 0);
    return testsupport::ReadFile(file);
}

class ReportPages : public ::testing::Test {
protected:
    ReportPages() {
        // 411 batches of 2026-12-16, one each 210 s from midnight, with
        // six-digit ids and long recipe names; T1 below the level, varying
        // differently in each recipe; T3 above the level in every third
        // batch; the last recipe with a single T2.
        auto store = archive::TStore::OpenForWriting(dir_ / "batches.db");
        store->GoOnFrom(kFirstId - 1);
        const archive::TBatchRecord model = batchtests::FixtureRecords()[0];
        for (int n = 0; n < kBusyDay; ++n) {
            archive::TBatchRecord r = model;
            r.id = kFirstId + n;
            r.start = {kMidnight + int64_t{n} * 210'000, 60};
            r.end = archive::TWallTime{r.start.utcMs + 125'000, 60};
            r.recipe = "C25/30 XC2 F3 " + std::to_string(n % 7);
            r.order = "4500012" + std::to_string(300 + n % 40);
            r.volume = "2.50 m3";
            const int t1 = 52 + (n / 7) * (n % 7 + 2) % 13;
            r.results[archive::T1] = archive::TResult{std::to_string(t1) + "°/6s", t1, 6, true};
            r.results[archive::T2] = archive::TResult{"68°/21s", 68, 21, true};
            if (n % 7 == 6 && n > 6) r.results[archive::T2].reset();
            r.results[archive::T3] =
                n % 3 == 0 ? archive::TResult{"81°/15s", 81, 15, true} : archive::TResult{"65°/15s", 65, 15, true};
            r.steps.clear();
            r.ticks.clear();
            store->Save(r);
        }
        fs::create_directories(dir_ / "root" / "mixsys" / "consist");
        testsupport::WriteFile(
            dir_ / "root" / "mixsys" / "consist" / "kordavo.ini",
            "[Batches]\r\nPlant=Works North\r\nMixer=Mixer 2\r\n[Publish]\r\nClientId=kordavo-2\r\n");
    }

    // The report of WORDS, the archive and the configuration's root the test's.
    batchtests::TRun Report(std::vector<std::string> words) const {
        words.insert(words.end(), {"-o", pdf_.string()});
        return Run("report", batches::RunReport, std::move(words));
    }
    // VERB (run by RUN) with WORDS on the test's archive, as Dispatch runs it.
    batchtests::TRun Run(const char* verb, batches::VerbRun* run, std::vector<std::string> words) const {
        words.insert(words.end(), {"--archive", (dir_ / "batches.db").string()});
        std::ostringstream out, err;
        const int code = batches::Guarded(err, [&] {
            batches::Args args = batches::ParseArgs(batches::FindVerb(verb)->command, words, batchtests::kNowUtcMs);
            args.root = dir_ / "root";
            return run(args, out, err);
        });
        return {code, out.str(), err.str()};
    }

    // 2026-12-16T00:00:00+01:00
    static constexpr int64_t kMidnight = 1797375600000;
    batchtests::ScopedTimeZone tz_{batchtests::kBerlin};
    testsupport::TempDir dir_;
    fs::path pdf_ = dir_ / "report.pdf";
};

// Every page numbered, with the heading and the date; every id whole; a
// busy day in at most 12 pages and 1 MB.
TEST_F(ReportPages, ABusyDayWholeAndNumberedWithinItsPages) {
    const batchtests::TRun run = Report({"--day", "2026-12-16"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string info = Output({"pdfinfo", pdf_.string()}, dir_ / "info.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages: +([0-9]+)"))) << info;
    const int pages = std::stoi(m[1]);
    EXPECT_LE(pages, 12);
    EXPECT_GE(pages, kBusyDay / batches::ReportRowsPerPage());
    ASSERT_TRUE(std::regex_search(info, m, std::regex("File size: +([0-9]+) bytes"))) << info;
    EXPECT_LE(std::stoll(m[1]), 1'000'000);
    EXPECT_NE(info.find("Batches of 2026-12-16"), std::string::npos) << info;

    const std::string text = Output({"pdftotext", "-layout", pdf_.string(), "-"}, dir_ / "text.txt");
    std::vector<std::string> pageTexts;
    std::istringstream in(text);
    for (std::string page; std::getline(in, page, '\f');) pageTexts.push_back(page);
    ASSERT_GE(pageTexts.size(), size_t(pages));
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string& page = pageTexts[size_t(p)];
        EXPECT_NE(page.find("page " + std::to_string(p + 1) + "/" + std::to_string(pages)), std::string::npos);
        EXPECT_NE(page.find("Batches of 2026-12-16"), std::string::npos);
        EXPECT_NE(page.find("Works North"), std::string::npos);
        EXPECT_NE(page.find("Mixer 2"), std::string::npos);
        EXPECT_NE(page.find("kordavo-2"), std::string::npos);
        EXPECT_NE(page.find("printed 2026-12-16 14:03"), std::string::npos);
    }
    // Each batch's line begins with its whole id and its local start.
    std::set<int64_t> ids, expected;
    const std::regex line("(^|\n) *([0-9]+) +2026-12-16 [0-9:]{8} ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        ids.insert(std::stoll((*it)[2]));
    for (int64_t id = kFirstId; id < kFirstId + kBusyDay; ++id) expected.insert(id);
    EXPECT_EQ(ids, expected);
    EXPECT_NE(text.find("C25/30 XC2 F3 6"), std::string::npos);
    EXPECT_NE(text.find("4500012339"), std::string::npos);
    // The totals of the day, and the statistics.
    EXPECT_TRUE(std::regex_search(text, std::regex("all +411 +411 +137 +1027.50"))) << text;
    EXPECT_NE(text.find("The period: 411 batches, 411 discharged, 137 with a result above"), std::string::npos);
}

// Rendered, a result above its class's threshold stands out where the
// layout puts it, the others do not.
TEST_F(ReportPages, AResultAboveTheThresholdIsMarkedInItsCell) {
    const batchtests::TRun run = Report({"--day", "2026-12-16"});
    ASSERT_EQ(run.code, 0) << run.err;
    const fs::path prefix = dir_ / "page";
    ASSERT_EQ(e2e::Run({"pdftoppm", "-r", std::to_string(batches::kReportDpi), "-f", "2", "-l", "2", "-png",
                        "-singlefile", pdf_.string(), prefix.string()},
                       {}),
              0);
    const QImage page(QString::fromStdString(prefix.string() + ".png"));
    ASSERT_FALSE(page.isNull());
    // Page 2 begins with the batch after the first page's.
    for (int row = 0; row < 6; ++row) {
        const int n = batches::ReportRowsPerPage() + row;
        SCOPED_TRACE("batch " + std::to_string(kFirstId + n));
        for (int column = 0; column < int(batches::kReportColumns.size()); ++column) {
            const QRect cell = batches::ReportCell(row, column);
            const QColor at = page.pixelColor(cell.right() - 3, cell.center().y());
            const bool marked = column == 8 && n % 3 == 0;
            SCOPED_TRACE(batches::kReportColumns[size_t(column)]);
            if (marked) {
                EXPECT_GT(at.red(), 200);
                EXPECT_LT(at.green(), 230);
                EXPECT_GT(at.red() - at.green(), 30);
            } else {
                EXPECT_EQ(at, QColor(Qt::white));
            }
        }
    }
}

// At the end, each recipe's control charts of T1, T2 and T3, titled, with
// the centre line and the limits control finds for the recipe and the day;
// a recipe with a single T2 says so in its chart's place.
TEST_F(ReportPages, EachRecipesControlChartsWithTheLimitsOfControl) {
    const batchtests::TRun run = Report({"--day", "2026-12-16"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string text = Output({"pdftotext", "-layout", pdf_.string(), "-"}, dir_ / "text.txt");
    for (int recipe = 0; recipe < 7; ++recipe) {
        const std::string name = "C25/30 XC2 F3 " + std::to_string(recipe);
        SCOPED_TRACE(name);
        // The recipe's row of charts: from its T1's title to the next row's.
        const size_t from = text.find("T1, recipe " + name);
        ASSERT_NE(from, std::string::npos) << text;
        const std::string row = text.substr(from, text.find("T1, recipe ", from + 1) - from);
        for (const char* result : {"t1", "t2", "t3"}) {
            SCOPED_TRACE(result);
            const std::string title = std::string("T") + result[1] + ", recipe " + name;
            if (recipe == 6 && result == std::string("t2")) {
                EXPECT_NE(row.find(title + ": fewer than 2 results, no chart"), std::string::npos) << row;
                continue;
            }
            EXPECT_NE(row.find(title), std::string::npos) << row;
            const batchtests::TRun csv = Run("control", batches::RunControl,
                                             {"--result", result, "--recipe", name, "--exact", "--since", "2026-12-16",
                                              "--until", "2026-12-17", "--format", "csv"});
            ASSERT_EQ(csv.code, 0) << csv.err;
            // The second line's cl, ucl and lcl, the same in every row.
            std::smatch m;
            ASSERT_TRUE(std::regex_search(csv.out, m, std::regex("\n[^,]*,[^,]*,[^,]*,[^,]*,([^,]*),([^,]*),([^,]*),")))
                << csv.out;
            for (const auto& [label, value] : {std::pair("CL", m.str(1)), {"UCL", m.str(2)}, {"LCL", m.str(3)}}) {
                const std::regex shown(std::string("(^|[^A-Z])") + label + " " +
                                       std::regex_replace(value, std::regex("\\."), "\\.") + "($|[^0-9])");
                EXPECT_TRUE(std::regex_search(row, shown)) << label << " " << value << "\n" << row;
            }
        }
    }
}

}  // namespace
