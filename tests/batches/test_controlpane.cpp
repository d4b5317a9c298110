// The history window's control chart tab, off screen: the chart of the
// listed batches with its limits, the result chosen, a click on a point
// choosing its batch.
#include "tests/batches/fixture.h"
#include "tests/batches/pixels.h"
#include "tools/batches/controlpicture.h"
#include "tools/batches/historywindow.h"

#include "archive/store.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ControlTab : public batchtests::FixtureArchive {
protected:
    batches::THistoryWindow window{archive::TStore::OpenForReading(path()), {}};
};

TEST_F(ControlTab, TheListedBatchesAndTheResultChosen) {
    // T1 of batches 1, 2 and 3: 65, 55, 61; moving ranges 10 and 6.
    const auto& chart = window.Control().Chart();
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->points.size(), 3u);
    EXPECT_EQ(chart->points[1].id, 2);
    EXPECT_DOUBLE_EQ(chart->limits.centre, 181.0 / 3);
    EXPECT_DOUBLE_EQ(chart->limits.movingRange, 8);
    // Sorted otherwise, the list is charted by start all the same.
    window.Table().horizontalHeader()->setSortIndicator(8, Qt::DescendingOrder);
    window.Control().Result().setCurrentIndex(archive::T2);
    ASSERT_TRUE(window.Control().Chart());
    EXPECT_DOUBLE_EQ(window.Control().Chart()->limits.centre, 70);  // 72, 68
    EXPECT_EQ(window.Control().Chart()->points[0].id, 1);
    window.Control().Result().setCurrentIndex(archive::T1);
    window.Recipe().setText("R12");
    QTest::mouseClick(&window.Show(), Qt::LeftButton);
    ASSERT_TRUE(window.Control().Chart());
    EXPECT_DOUBLE_EQ(window.Control().Chart()->limits.centre, 63);  // 65, 61
    EXPECT_EQ(window.Control().Chart()->points[0].id, 1);
    window.Control().Result().setCurrentIndex(archive::T3);
    EXPECT_DOUBLE_EQ(window.Control().Chart()->limits.centre, 79);  // 81, 77
    window.Order().setText("4712");
    QTest::mouseClick(&window.Show(), Qt::LeftButton);
    EXPECT_FALSE(window.Control().Chart());  // one batch with T3: no moving range
}

TEST_F(ControlTab, DrawnWithItsLimitsAndAClickChoosesTheBatch) {
    window.resize(1100, 800);
    window.findChild<QTabWidget*>()->setCurrentWidget(&window.Control());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget& canvas = window.Control().Canvas();
    const batches::TControlChart chart = *window.Control().Chart();
    const batches::TControlLayout l = batches::LayOutControl(chart, {canvas.width(), canvas.height()}).layout;
    const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(batchtests::Near(image, l.X(1), l.Y(55), batchtests::Of(batches::kBlue), 30));  // batch 2's point
    const double free = (l.X(2) + l.individuals.right()) / 2;
    EXPECT_TRUE(batchtests::Near(image, free, l.Y(chart.limits.centre), Qt::black, 120));
    EXPECT_TRUE(batchtests::Near(image, free, l.Y(chart.limits.Upper()), Qt::black, 120, 8));

    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(int(l.X(1)), int(l.Y(55))));
    const QModelIndexList chosen = window.Table().selectionModel()->selectedRows();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(window.Model().Batch(chosen[0].row()).id, 2);
    // On the moving-range chart too: batch 3's range.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(int(l.X(2)), int(l.RangeY(6))));
    EXPECT_EQ(window.Model().Batch(window.Table().selectionModel()->selectedRows()[0].row()).id, 3);
}

}  // namespace
