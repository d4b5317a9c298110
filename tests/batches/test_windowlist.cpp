// The history window's list: the newest batch first, the results above
// their class's threshold marked, the columns as wide as their cells.
#include "tests/batches/fixture.h"
#include "tools/batches/historywindow.h"

#include "archive/store.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

using batches::THistoryWindow;

class WindowList : public batchtests::FixtureArchive {};

TEST_F(WindowList, TheNewestFirstAndTheResultsAboveTheirThresholdMarked) {
    for (const archive::TBatchRecord& r : batchtests::AboveRecords()) Add(r);
    // Opened after the records are added, so the list has the four of the fixture and the four
    // added here.
    const THistoryWindow window{archive::TStore::OpenForReading(path()), {}};
    const batches::TBatchModel& model = window.Model();
    // Per batch, newest first, which of T1, T2 and T3 are above the level.
    struct Row {
        int64_t id;
        std::array<bool, 3> above;
    };
    const Row expected[] = {{8, {false, false, false}},  // none: 60, 65, 70 at 70
                            {7, {true, false, false}},   // two-taken: 74, 69
                            {6, {false, true, false}},   // middle: 61, 72, 70
                            {5, {true, false, false}},   // first: 75, 68, 66
                            {4, {false, false, false}},  // running, none taken
                            {3, {false, false, true}},   // 61, 68, 77 at 70
                            {2, {true, false, false}},   // 55 at 50
                            {1, {false, true, true}}};   // 65, 72, 81 at 70
    // Stops the test here if the count is off, as the loop asks the model for each of the eight
    // rows.
    ASSERT_EQ(model.rowCount(), 8);
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.Batch(row).id, expected[row].id);
        for (int w = 0; w < 3; ++w) {
            // Columns 8, 9 and 10 hold T1, T2 and T3, in the order of the flags in Row.
            const QVariant background = model.data(model.index(row, 8 + w), Qt::BackgroundRole);
            // Only this one colour counts as the mark. A result equal to the level has none: T3 of
            // batch 8 is 70 at level 70.
            EXPECT_EQ(background.isValid() && background.value<QColor>() == batches::kAboveColour,
                      expected[row].above[w])
                << archive::kWhichName[w];
        }
        // The mark belongs to the result's cell, not to its row: column 5 stays plain even where a
        // result is above.
        EXPECT_FALSE(model.data(model.index(row, 5), Qt::BackgroundRole).isValid());
    }
}

TEST_F(WindowList, ColumnsAsWideAsTheirCells) {
    // One long order and one empty state: the first needs a column wider than its header, the
    // second adds nothing to its column's width.
    archive::TBatchRecord r = batchtests::FixtureRecords()[0];
    r.id = 9;
    r.order = "order 2026-12 of the new bridge, north span";
    r.state = "";
    Add(r);
    THistoryWindow window{archive::TStore::OpenForReading(path()), {}};
    const QTableView& table = window.Table();
    const batches::TBatchModel& model = window.Model();
    for (int column = 0; column < model.columnCount(); ++column) {
        // Starts from the header's text, which sets the least width where all the cells are
        // shorter.
        int widest =
            table.fontMetrics().horizontalAdvance(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        for (int row = 0; row < model.rowCount(); ++row)
            widest = std::max(widest, table.fontMetrics().horizontalAdvance(
                                          model.data(model.index(row, column), Qt::DisplayRole).toString()));
        // At least as wide, not equal, since a section may add margins around the text.
        EXPECT_GE(table.horizontalHeader()->sectionSize(column), widest) << column;
    }
}

}  // namespace
