// plot on true seconds: the curves, marks and thresholds where the layout
// puts them, over the whole batch; labels apart; the legend inside; SVG of
// paths and text.
#include "tests/batches/fixture.h"
#include "tests/batches/pixels.h"
#include "tools/batches/palette.h"
#include "tools/batches/pictures.h"
#include "tools/batches/timeplot.h"

#include "archive/store.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using batchtests::Near;
using batchtests::Of;

constexpr batches::TRun kPlot{"plot", batches::RunPlot};

// A two-minute batch as a busy year has them: a step every 200 ms whose
// displayed value is half the seconds, a tick every 50 ms; T1 at 6 s, T3
// at 41 s, T2 at 119 s.
archive::TBatchRecord TwoMinutes(int64_t id, int32_t batchClass, int32_t level) {
    archive::TBatchRecord r = batchtests::FixtureRecords()[0];
    r.id = id;
    r.batchClass = batchClass;
    r.level = level;
    r.steps.clear();
    r.ticks.clear();
    for (uint32_t ms = 200; ms <= 120000; ms += 200) r.steps.push_back({ms, int32_t(ms / 2000)});
    for (uint32_t ms = 0; ms <= 120000; ms += 50) r.ticks.push_back({ms, float(ms) / 2000});
    r.results = {archive::TResult{"3°/6s", 3, 6, true}, archive::TResult{"59°/119s", 59, 119, true},
                 archive::TResult{"20°/41s", 20, 41, true}};
    return r;
}

class TimePlot : public batchtests::FixtureArchive {
protected:
    QImage Plot(std::vector<std::string> words) const {
        const std::string png = (out / "t.png").string();
        words.insert(words.end(), {"-o", png});
        const batchtests::TRun run = Run(kPlot, words);
        EXPECT_EQ(run.code, 0) << run.err;
        return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    }
    testsupport::TempDir out;
};

TEST_F(TimePlot, TheWholeBatchOnItsSeconds) {
    Add(TwoMinutes(30, 2, 70));
    const QImage image = Plot({"30", "--size", "900x450"});
    ASSERT_EQ(image.size(), QSize(900, 450));
    const std::vector<archive::TBatchRecord> batch = {TwoMinutes(30, 2, 70)};
    const batches::TTimeLayout l = batches::LayOutTime(batch, false, {900, 450}).layout;
    EXPECT_GE(l.seconds, 120);
    const QColor blue = Of(batches::kBlue);
    // The curve at 20 s reads 10, at 100 s 50: the axis counts seconds.
    EXPECT_TRUE(Near(image, l.X(20), l.Y(10), blue, 40));
    EXPECT_TRUE(Near(image, l.X(100), l.Y(50), blue, 40));
    EXPECT_FALSE(Near(image, l.X(100), l.Y(40), blue, 40));
    // The marks where and when taken: T2 at 119 s, T3 at 41 s.
    EXPECT_TRUE(Near(image, l.X(119), l.Y(59), blue, 40));
    EXPECT_TRUE(Near(image, l.X(41) - 3, l.Y(20) + 2, blue, 40));
    // The class's threshold.
    EXPECT_TRUE(Near(image, (l.X(60) + l.X(80)) / 2, l.Y(70), QColor(70, 70, 70), 150, 8));
}

// The report's small picture too.
TEST(SmallTimePlot, TheWholeBatchOnItsSeconds) {
    const archive::TBatchRecord batch = TwoMinutes(30, 2, 70);
    const QImage image = batches::SmallTimeImage(batch, {384, 177});
    const batches::TTimeLayout l = batches::SmallLayout(batch, {384, 177});
    EXPECT_TRUE(QRectF(0, 0, 384, 177).contains(l.plot));
    EXPECT_GE(l.seconds, 120);
    const QColor blue = Of(batches::kBlue);
    EXPECT_TRUE(Near(image, l.X(100), l.Y(50), blue, 40));
    EXPECT_FALSE(Near(image, l.X(100), l.Y(35), blue, 40));
    EXPECT_TRUE(Near(image, l.X(119), l.Y(59), blue, 40));  // T2's mark
    EXPECT_TRUE(Near(image, (l.X(60) + l.X(80)) / 2, l.Y(70), QColor(70, 70, 70), 150, 8));
}

TEST_F(TimePlot, EachBatchWithItsOwnThresholdAndMarks) {
    Add(TwoMinutes(30, 2, 70));
    Add(TwoMinutes(31, 1, 50));
    const QImage image = Plot({"30", "31"});
    std::vector<archive::TBatchRecord> batches = {TwoMinutes(30, 2, 70), TwoMinutes(31, 1, 50)};
    const batches::TTimePicture picture = batches::LayOutTime(batches, false, {1200, 600});
    const batches::TTimeLayout& l = picture.layout;
    for (int level : {50, 70}) {
        EXPECT_TRUE(Near(image, l.X(70), l.Y(level), QColor(70, 70, 70), 150, 8)) << level;
        EXPECT_FALSE(Near(image, l.X(70), l.Y(level + 5), QColor(70, 70, 70), 150, 8)) << level;
    }
    // The second batch's T2 mark over the first's, in its colour.
    EXPECT_TRUE(Near(image, l.X(119), l.Y(59), Of(batches::CurveStyle(1).colour), 40));
    std::vector<QString> texts;
    for (const batches::TTimeLabel& label : picture.labels) texts.push_back(label.text);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "threshold 50 (class 1)"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "threshold 70 (class 2)"), 1);
}

// Labels of marks that crowd one place, and thresholds close together: no
// two boxes overlap, all inside the panel; the legend inside the picture,
// summed up past a dozen batches.
TEST(TimeLayout, LabelsApartAndTheLegendInside) {
    for (size_t count : {3, 12, 13, 200}) {
        SCOPED_TRACE(count);
        std::vector<archive::TBatchRecord> batches;
        for (size_t i = 0; i < count; ++i) {
            batches.push_back(TwoMinutes(int64_t(i) + 1, 1 + int(i % 2), 70 + int(i % 2)));
            batches.back().results[archive::T1]->value += int(i % 3);
        }
        const batches::TTimePicture picture = batches::LayOutTime(batches, count > 3, {1200, 600});
        const batches::TTimeLayout& l = picture.layout;
        EXPECT_TRUE(QRectF(0, 0, 1200, 600).contains(l.legend));
        EXPECT_TRUE(QRectF(0, 0, 1200, 600).contains(l.plot));
        EXPECT_FALSE(l.legend.intersects(l.plot));
        for (const batches::TTimeLabel& a : picture.labels) {
            EXPECT_TRUE(l.plot.contains(a.box)) << a.text.toStdString();
            for (const batches::TTimeLabel& b : picture.labels) {
                if (&a == &b) continue;
                EXPECT_FALSE(a.box.intersects(b.box)) << a.text.toStdString() << " / " << b.text.toStdString();
            }
        }
        const size_t lines = picture.legend.size();
        EXPECT_LE(lines, count <= batches::kLegendBatches ? count + 5 : 9u);
        EXPECT_GE(l.legend.height(), double(lines) * 15);  // every line inside the box
        if (count > batches::kLegendBatches) {
            EXPECT_EQ(picture.legend.front(), QString::number(count) + " batches, each in a colour and line style");
        }
    }
}

TEST(TimeLayout, MeanAndDeviationOfTheBatchesStillRunning) {
    archive::TBatchRecord a, b;
    a.steps = {{200, 10}, {400, 20}};
    b.steps = {{200, 30}};
    b.ticks = {{0, 0}, {600, 30}};
    std::vector<std::tuple<double, double, double>> got;
    for (const batches::TBandPoint& p : batches::MeanBand({a, b}))
        got.emplace_back(p.seconds, p.mean, std::round(p.deviation * 1000) / 1000);
    // At 0.6 s only b still runs.
    EXPECT_EQ(got, (std::vector<std::tuple<double, double, double>>{
                       {0, 0, 0}, {0.2, 20, 14.142}, {0.4, 25, 7.071}, {0.6, 30, 0}}));
}

TEST_F(TimePlot, SvgOfPathsAndText) {
    const std::string svg = (out / "t.svg").string();
    ASSERT_EQ(Run(kPlot, {"1", "3", "-o", svg}).code, 0);
    const std::string text = testsupport::ReadFile(svg);
    EXPECT_NE(text.find("<path"), std::string::npos);
    EXPECT_NE(text.find(">seconds from the batch start (s)</text>"), std::string::npos);
    EXPECT_NE(text.find(">consistency (°)</text>"), std::string::npos);
    EXPECT_NE(text.find(">threshold 70 (class 2)</text>"), std::string::npos);
    EXPECT_EQ(text.find("<image"), std::string::npos);
}

TEST_F(TimePlot, SizeIsForThePictureOnTrueSeconds) {
    const batchtests::TRun run = Run(kPlot, {"1", "--as-chart", "--size", "800x400", "-o", (out / "c.png").string()});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--as-chart draws at the chart's own size"), std::string::npos) << run.err;
}

}  // namespace
