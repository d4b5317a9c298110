// The history window, off screen: the list, its filters and sorting, the
// chosen batches' curves, the stats, export, and following the archive.
#include "tests/batches/fixture.h"
#include "tests/batches/pixels.h"
#include "tools/batches/batchrow.h"
#include "tools/batches/commands.h"
#include "tools/batches/csv.h"
#include "tools/batches/historywindow.h"
#include "tools/batches/reportlayout.h"
#include "tools/batches/timeplot.h"

#include "archive/store.h"

#include <QHeaderView>
#include <QPrinter>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using batches::THistoryWindow;
constexpr batches::TRun kList{"list", batches::RunList};

class HistoryWindow : public batchtests::FixtureArchive {
protected:
    // The rows by start, the oldest first (the window lists the newest
    // first), as the cases count them.
    HistoryWindow() { window.Table().horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder); }
    THistoryWindow window{archive::TStore::OpenForReading(path()), {}};

    std::vector<int64_t> Ids() const {
        std::vector<int64_t> ids;
        for (int row = 0; row < window.Model().rowCount(); ++row) ids.push_back(window.Model().Batch(row).id);
        return ids;
    }
    // The result is dereferenced unchecked, so the id must exist in the archive.
    archive::TBatchRecord Stored(int64_t id) const { return *archive::TStore::OpenForReading(path())->Batch(id, true); }
    // Rows are positions in the current order, not batch ids. The old selection is cleared once
    // and then each row is added; a flag that cleared on each call would leave just the last row
    // chosen.
    void Choose(std::vector<int> rows) {
        window.Table().clearSelection();
        for (int row : rows)
            window.Table().selectionModel()->select(window.Model().index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    testsupport::TempDir out;
};

TEST_F(HistoryWindow, TheListFillsAndTheFilterNarrowsIt) {
    EXPECT_EQ(Ids(), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(window.Table().model()->rowCount(), 4);
    EXPECT_TRUE(window.StatsText().startsWith("4 batches, 2 discharged, ")) << window.StatsText().toStdString();

    window.Recipe().setText("R12");
    QTest::mouseClick(&window.Show(), Qt::LeftButton);
    EXPECT_EQ(Ids(), (std::vector<int64_t>{1, 3, 4}));
    // The fields narrow together: R12 gives 1, 3 and 4, and the date then drops batch 1 of 15
    // December. Batch 3 is discharged and 4 still running, hence "2 batches, 1 discharged". Return
    // in the date field applies the filter just as the button does.
    window.Since().setText("2026-12-16");
    QTest::keyClick(&window.Since(), Qt::Key_Return);
    EXPECT_EQ(Ids(), (std::vector<int64_t>{3, 4}));
    EXPECT_TRUE(window.StatsText().startsWith("2 batches, 1 discharged, ")) << window.StatsText().toStdString();
    window.Order().setText("4711");
    QTest::mouseClick(&window.Show(), Qt::LeftButton);
    EXPECT_EQ(Ids(), std::vector<int64_t>{});

    // A malformed period leaves the list as it was, and says why.
    window.Order().clear();
    // With the order cleared, recipe R12 alone would list 1, 3 and 4 again. The list staying empty
    // therefore shows that none of the new filter was applied.
    window.Since().setText("someday");
    QTest::mouseClick(&window.Show(), Qt::LeftButton);
    EXPECT_EQ(Ids(), std::vector<int64_t>{});
    EXPECT_TRUE(window.Status().contains("malformed --since 'someday'")) << window.Status().toStdString();
}

TEST_F(HistoryWindow, SortedByAColumnTheChoiceStaysWithItsBatch) {
    Choose({1});  // batch 2
    // Batch 2 moves from row 1 to row 2 here, so a selection kept by row number would end up on
    // batch 3.
    window.Table().horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    EXPECT_EQ(Ids(), (std::vector<int64_t>{4, 3, 2, 1}));
    const QModelIndexList chosen = window.Table().selectionModel()->selectedRows();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(window.Model().Batch(chosen[0].row()).id, 2);
    // By recipe, then (stable) as they were; T1 by its value, none first.
    window.Table().horizontalHeader()->setSortIndicator(5, Qt::AscendingOrder);
    // Recipes compare as text, so "R12" comes before "R7": 4, 3 and 1 keep their descending order
    // and 2 goes last.
    EXPECT_EQ(Ids(), (std::vector<int64_t>{4, 3, 1, 2}));
    window.Table().horizontalHeader()->setSortIndicator(8, Qt::AscendingOrder);
    // Batch 4 has no T1 yet; the others follow with 55, 61 and 65.
    EXPECT_EQ(Ids(), (std::vector<int64_t>{4, 2, 3, 1}));
}

TEST_F(HistoryWindow, ChoosingDrawsTheCurvesOnTrueSeconds) {
    EXPECT_TRUE(window.Chart().isNull());
    Choose({0});
    const QImage chart = window.Chart();
    const batches::TPixels size{chart.width(), chart.height()};
    EXPECT_EQ(chart, batches::TimeImage({Stored(1)}, false, size, ""));
    // The curve's last step: 20 at 1.05 s, held to the last tick at 1.235 s.
    const batches::TTimeLayout l = batches::LayOutTime({Stored(1)}, false, size).layout;
    EXPECT_TRUE(batchtests::Near(chart, l.X(1.15), l.Y(20), batchtests::Of(batches::kBlue), 40));
    Choose({0, 2});
    EXPECT_EQ(window.Chart(), batches::TimeImage({Stored(1), Stored(3)}, false, size, ""));
}

TEST_F(HistoryWindow, TheCurvesGrowWithTheWindow) {
    Choose({0});
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize small = window.Chart().size();
    window.resize(1600, 1100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Chart().width() > small.width() + 300; }, 5000));
    EXPECT_GT(window.Chart().height(), small.height() + 150);
}

TEST_F(HistoryWindow, ExportsTheChosenBatches) {
    Choose({2, 0});
    const auto csv = out / "chosen.csv";
    window.ExportCsv(csv);
    std::string expected = batches::CsvRow(batches::BatchHeader());
    for (int64_t id : {1, 3}) expected += batches::CsvRow(batches::BatchRow(Stored(id)), batches::kBatchKinds);
    EXPECT_EQ(testsupport::ReadFile(csv), expected);

    const auto pdf = out / "chosen.pdf";
    window.ExportPdf(pdf);
    const std::string text = testsupport::ReadFile(pdf);
    EXPECT_EQ(text.substr(0, 5), "%PDF-");
    size_t pictures = 0;
    for (size_t at = 0; (at = text.find("/Subtype /Image", at)) != std::string::npos; ++at) ++pictures;
    EXPECT_EQ(pictures, 2U);
    EXPECT_THROW(window.ExportCsv(out / "none" / "x.csv"), batches::TFault);
}

// Export CSV in the form asked for writes what list writes in that form;
// the name suggested holds the filter.
TEST_F(HistoryWindow, ExportsInTheFormAskedForUnderANameOfTheFilter) {
    const auto csv = out / "wide.csv";
    window.ExportCsv(csv, {batches::Format::Csv, true, {{';', ','}, true}});
    EXPECT_EQ(testsupport::ReadFile(csv), Run(kList, {"--wide", "--dialect", "excel-semicolon"}).out);

    window.Recipe().setText("C25/30");
    window.Since().setText(" 7d ");
    EXPECT_TRUE(window.SuggestedName(false).startsWith("batches-")) << window.SuggestedName(false).toStdString();
    EXPECT_TRUE(window.SuggestedName(false).endsWith("-recipe-C25_30-since-7d.csv"));
    EXPECT_TRUE(window.SuggestedName(true).endsWith("-recipe-C25_30-since-7d.pdf"));
}

// Printed through Qt's printer (here into a file), the report is the PDF
// export's: its pages numbered, one picture a batch.
TEST_F(HistoryWindow, PrintsTheReportOnAPrinter) {
    Choose({0, 2});
    const auto file = out / "printed.pdf";
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    printer.setPageLayout(batches::ReportPageLayout());
    window.Print(printer);
    const std::string text = testsupport::ReadFile(file);
    EXPECT_EQ(text.substr(0, 5), "%PDF-");
    size_t pictures = 0, pages = 0;
    for (size_t at = 0; (at = text.find("/Subtype /Image", at)) != std::string::npos; ++at) ++pictures;
    for (size_t at = 0; (at = text.find("/Type /Page\n", at)) != std::string::npos; ++at) ++pages;
    EXPECT_EQ(pictures, 2U);
    EXPECT_EQ(pages, 2U);  // the tables, then the pictures
}

// A plant's text in a cell shows its control characters escaped; the export
// writes what `list --format csv` writes, a formula defused.
TEST_F(HistoryWindow, PlantTextsInCellsAndExport) {
    archive::TBatchRecord hostile = Stored(1);
    hostile.id = 5;
    hostile.start.utcMs += 2 * 86'400'000;  // the 17th, the last
    hostile.end = hostile.start;
    hostile.recipe = "=1+2\x1b[2J\a";
    Add(hostile);
    THistoryWindow fresh{archive::TStore::OpenForReading(path()), {}};
    fresh.Table().horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    const auto& model = fresh.Model();
    ASSERT_EQ(model.Batch(4).id, 5);
    EXPECT_EQ(model.data(model.index(4, 5), Qt::DisplayRole).toString(), "=1+2\\x1b[2J\\x07");
    fresh.Table().selectionModel()->select(model.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto csv = out / "hostile.csv";
    fresh.ExportCsv(csv);
    const std::string listed = Run({"list", batches::RunList}, {"--since", "2026-12-17", "--format", "csv"}).out;
    EXPECT_NE(listed.find(",'=1+2\x1b[2J\a,"), std::string::npos) << listed;
    EXPECT_EQ(testsupport::ReadFile(csv), listed);
}

TEST_F(HistoryWindow, FollowsTheArchiveWhileTheInstrumentWrites) {
    EXPECT_EQ(window.FollowTimer().interval(), THistoryWindow::kFollowMs);
    EXPECT_TRUE(window.FollowTimer().isActive());
    {
        // The inner block drops this writer before the window is checked.
        auto writer = archive::TStore::OpenForWriting(path());
        archive::TBatchRecord ended = *writer->Batch(4, true);
        ended.outcome = archive::Outcome::Discharged;
        writer->Save(ended);
        // Batch 5 is a copy of 4 that starts ten minutes later (600,000 ms) and is still running.
        // One write changes a listed batch and the other adds one, so the window has to notice
        // both.
        archive::TBatchRecord next = ended;
        next.id = 5;
        next.start.utcMs += 600'000;
        next.outcome = archive::Outcome::Running;
        writer->Save(next);
    }
    // No event loop has run since the writes, so the timer could not fire and the list is still
    // the old one.
    EXPECT_EQ(Ids(), (std::vector<int64_t>{1, 2, 3, 4}));
    window.FollowTimer().start(1);  // not to wait its two seconds
    // qWaitFor runs the event loop, which lets the timer fire, and gives up after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Model().rowCount() == 5; }, 5000));
    EXPECT_EQ(Ids(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(window.Model().Batch(3).outcome, archive::Outcome::Discharged);
    // Batches 1, 3 and now 4 are discharged; 2 ended with the mixer off and 5 is running.
    EXPECT_TRUE(window.StatsText().startsWith("5 batches, 3 discharged, ")) << window.StatsText().toStdString();
}

// A record that changed after its end (a result taken later, its next
// revision) is read again, and so is the picture of it when chosen.
TEST_F(HistoryWindow, FollowingReadsAgainEveryRecordThatChanged) {
    Choose({1});  // batch 2
    const QImage before = window.Chart();
    archive::TBatchRecord changed = Stored(2);
    changed.results[archive::T3] = archive::TResult{"58°/15s", 58, 15, true};
    changed.steps = {{200, 30}, {400, 58}};
    changed.revision = 2;
    archive::TStore::OpenForWriting(path())->Save(changed);
    window.FollowTimer().start(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Model().Batch(1).results[archive::T3].has_value(); }, 5000));
    EXPECT_EQ(window.Model().Batch(1).revision, 2);
    EXPECT_EQ(window.Model().data(window.Model().index(1, 10), Qt::DisplayRole).toString(), "58°/15s");
    const QImage chart = window.Chart();
    EXPECT_EQ(chart, batches::TimeImage({changed}, false, {chart.width(), chart.height()}, ""));
    EXPECT_NE(window.Chart(), before);
}

}  // namespace

namespace {

// An archive that can no longer be read stops no one: the status line says
// why, the list stays as it was.
TEST(HistoryWindowFaults, AnArchiveThatFailsToReadIsToldOnTheStatusLine) {
    batchtests::ScopedTimeZone tz(batchtests::kBerlin);
    testsupport::TempDir dir;
    batchtests::MakeFixtureArchive(dir / "batches.db");
    auto store = archive::TStore::OpenForReading(dir / "batches.db");
    sqlite3* db = store->Handle();
    THistoryWindow window(std::move(store), {});
    ASSERT_EQ(window.Model().rowCount(), 4);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1);  // from now on every query fails
    window.Follow();
    EXPECT_EQ(window.Model().rowCount(), 4);
    EXPECT_TRUE(window.Status().startsWith("archive ")) << window.Status().toStdString();
    window.Recipe().setText("R7");
    QTest::mouseClick(&window.Show(), Qt::LeftButton);
    EXPECT_EQ(window.Model().rowCount(), 4);
    window.Table().selectRow(0);
    EXPECT_TRUE(window.Chart().isNull());
    EXPECT_TRUE(window.Status().startsWith("archive ")) << window.Status().toStdString();
}

}  // namespace
