// Every text of the analysis pictures, at every size they are drawn at (the
// window's panes at its smallest, its default and larger sizes; --size down
// to its smallest): whole inside the picture, none over another. The boxes
// are the layouts' own, those the drawing draws the texts in.
#include "tests/batches/fixture.h"
#include "tools/batches/controlpicture.h"
#include "tools/batches/curvepane.h"
#include "tools/batches/historywindow.h"
#include "tools/batches/timeplot.h"

#include "archive/store.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using archive::TBatchRecord;

// Two-minute batches of recipe R12, class 2 (threshold 70) and, every
// third, class 1 (threshold 50); T1 at 6 s alternating 60 and 64 but for
// the fifth (75, beyond the limits) and a run of nine at 66 from the
// twelfth (eight in a row above the centre line), T2 at 119 s, T3 at 41 s.
std::vector<TBatchRecord> Batches(size_t count) {
    std::vector<TBatchRecord> batches;
    for (size_t n = 0; n < count; ++n) {
        TBatchRecord r = batchtests::FixtureRecords()[0];
        r.id = int64_t(n) + 1;
        r.start.utcMs += int64_t(n) * 300'000;
        r.batchClass = n % 3 == 2 ? 1 : 2;
        r.level = n % 3 == 2 ? 50 : 70;
        r.steps.clear();
        r.ticks.clear();
        for (uint32_t ms = 200; ms <= 120000; ms += 200) r.steps.push_back({ms, int32_t(ms / 2000)});
        for (uint32_t ms = 0; ms <= 120000; ms += 1000) r.ticks.push_back({ms, float(ms) / 2000});
        const int32_t t1 = n == 4 ? 75 : n >= 11 && n < 20 ? 66 : n % 2 ? 64 : 60;
        r.results = {archive::TResult{"", t1, 6, true}, archive::TResult{"", 59, 119, true},
                     archive::TResult{"", 20, 41, true}};
        batches.push_back(r);
    }
    return batches;
}

struct TBox {
    QString text;
    QRectF box;
    QFont font = batches::LabelFont();
    bool turned = false;
};

// Every text whole in its box, every box inside SIZE, none meeting another.
void ExpectApartInside(const std::vector<TBox>& boxes, batches::TPixels size) {
    const QRectF picture(0, 0, size.width, size.height);
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_FALSE(boxes[i].text.isEmpty());
        const QFontMetricsF metrics(boxes[i].font);
        const QSizeF box = boxes[i].turned ? boxes[i].box.size().transposed() : boxes[i].box.size();
        EXPECT_GE(box.width() + 0.01, metrics.horizontalAdvance(boxes[i].text)) << boxes[i].text.toStdString();
        EXPECT_GE(box.height() + 0.01, metrics.height()) << boxes[i].text.toStdString();
        EXPECT_TRUE(picture.contains(boxes[i].box))
            << '"' << boxes[i].text.toStdString() << "\" at " << boxes[i].box.left() << ',' << boxes[i].box.top() << ' '
            << boxes[i].box.width() << 'x' << boxes[i].box.height();
        for (size_t k = i + 1; k < boxes.size(); ++k)
            EXPECT_FALSE(boxes[i].box.intersects(boxes[k].box))
                << '"' << boxes[i].text.toStdString() << "\" / \"" << boxes[k].text.toStdString() << '"';
    }
}

void ExpectTimeTexts(batches::TPixels size) {
    for (const auto& [count, mean] :
         std::vector<std::pair<size_t, bool>>{{1, false}, {3, true}, {12, false}, {40, true}}) {
        SCOPED_TRACE(testing::Message() << count << " batches, mean " << mean);
        const batches::TTimePicture picture = batches::LayOutTime(Batches(count), mean, size, "recipe R12, 12 batches");
        std::vector<TBox> boxes;
        for (const batches::TText& t : picture.texts) boxes.push_back({t.text, t.box, FontOf(t), t.turned});
        for (const batches::TTimeLabel& t : picture.labels) boxes.push_back({t.text, t.box});
        ExpectApartInside(boxes, size);
        EXPECT_TRUE(QRectF(0, 0, size.width, size.height).contains(picture.layout.legend));
    }
}

void ExpectControlTexts(batches::TPixels size) {
    const auto chart = batches::ControlChartOf(Batches(24), archive::T1);
    ASSERT_TRUE(chart);
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        const batches::TControlPicture picture =
            batches::LayOutControl(*chart, size, compact, "T1 of the listed batches");
        std::vector<TBox> boxes;
        for (const batches::TText& t : picture.texts) boxes.push_back({t.text, t.box, FontOf(t), t.turned});
        for (const batches::TLineLabel& t : picture.labels) boxes.push_back({t.text, t.box});
        ExpectApartInside(boxes, size);
    }
}

// The sizes --size allows from its smallest, and the defaults.
TEST(PictureTexts, InsideAndApartAtTheCommandsSizes) {
    for (const batches::TPixels size : {batches::TPixels{300, 200}, {360, 240}, {500, 300}, {700, 250}, {1200, 600}}) {
        SCOPED_TRACE(testing::Message() << size.width << 'x' << size.height);
        ExpectTimeTexts(size);
        ExpectControlTexts(size);
    }
}

class PictureTextsInTheWindow : public batchtests::FixtureArchive {
protected:
    batches::THistoryWindow window{archive::TStore::OpenForReading(path()), {}};
};

// The window at its smallest, at its default size and larger: the panes'
// pictures at the sizes the window gives them.
TEST_F(PictureTextsInTheWindow, InsideAndApartAtTheWindowsSizes) {
    window.Table().selectRow(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* tabs = window.findChild<QTabWidget*>();
    for (const QSize wanted : {QSize(1, 1), QSize(1000, 700), QSize(1200, 800), QSize(1600, 1000)}) {
        window.resize(wanted);
        tabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
        const QSize curves = window.Chart().size();
        tabs->setCurrentWidget(&window.Control());
        QCoreApplication::processEvents();
        const QSize control = window.Control().Canvas().size();
        SCOPED_TRACE(testing::Message() << "window " << window.width() << 'x' << window.height() << ", curves "
                                        << curves.width() << 'x' << curves.height() << ", control " << control.width()
                                        << 'x' << control.height());
        ExpectTimeTexts({curves.width(), curves.height()});
        ExpectControlTexts({control.width(), control.height()});
    }
}

// Where the pane's legend holds every entry whole, no tooltip; where it
// cannot (a dozen batches in the pane's smallest size), a tooltip over it
// gives them all.
TEST(PictureTextsInThePane, ATooltipOverALegendShortOfRoomGivesEveryEntryWhole) {
    batches::TCurvePane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const batches::TPixels size{pane.width(), pane.height()};
    for (const size_t count : {1, 12}) {
        SCOPED_TRACE(count);
        const std::vector<TBatchRecord> batches = Batches(count);
        pane.SetBatches(batches);
        const batches::TTimePicture picture = batches::LayOutTime(batches, false, size);
        EXPECT_EQ(picture.legendShort, count == 12);
        const QPoint at = picture.layout.legend.center().toPoint();
        QHelpEvent help(QEvent::ToolTip, at, pane.mapToGlobal(at));
        QCoreApplication::sendEvent(&pane, &help);
        if (count == 1) {
            EXPECT_FALSE(QToolTip::isVisible());
            continue;
        }
        for (const QString& entry : picture.legend)
            EXPECT_TRUE(QToolTip::text().contains(entry)) << entry.toStdString();
    }
    QToolTip::hideText();
}

}  // namespace
