// The time chart, by pixels at the chart's own coordinates.
#include "monitor/chart.h"

#include "kordavo_u/kordavo_u.h"

#include <gtest/gtest.h>

#include <QDir>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace toolkit;

namespace {

// Image1 and Timer1 as the window has them.
struct Chart {
    QWidget window;
    TImage* image = new TImage(&window, 2, 0, 384, 177);
    TTimer timer{&window, 50};
    monitor::TChart chart{*image, timer};

    TColor At(int x, int y) const { return image->Canvas.Pixel(x, y); }
    int Count(TColor colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
        return n;
    }
    int Column(TColor colour, int x) const { return Count(colour, x, 0, x + 1, 177); }
    int Row(TColor colour, int y) const { return Count(colour, 0, y, 384, y + 1); }
    void Save(const char* name) const {
        if (const char* dir = std::getenv("KORDAVO_TEST_IMAGES")) {
            QDir().mkpath(dir);
            image->Canvas.Image().save(QString(dir) + "/" + name + ".png");
        }
    }
};

TEST(ChartGrid, BothForms) {
    for (bool batch : {true, false}) {
        SCOPED_TRACE(batch ? "batch" : "slider");
        Chart c;
        c.chart.K_GRID(batch);
        c.Save(batch ? "chart-grid-batch" : "chart-grid-slider");
        for (int x = 15; x <= 375; x += 60) {
            EXPECT_GT(c.Column(clSilver, x), 60) << "time line at " << x;
            EXPECT_LT(c.Column(clSilver, x + 2), 8) << x + 2;
            EXPECT_GT(c.Count(clGray, x - 5, 167, x + 10, 177), 0) << "label under " << x;
        }
        for (int y : {165, 115, 65, 15}) {
            EXPECT_GT(c.Row(clSilver, y), 150) << "level line at " << y;
            EXPECT_LT(c.Row(clSilver, y + 2), 20) << y + 2;
        }
        for (int y : {0, 50, 100, 150}) EXPECT_GT(c.Count(clGray, 1, y, 12, y + 10), 0) << "level label at " << y;
        // Solid base line only in the batch form; ticks only in the batch form.
        EXPECT_EQ(c.Count(clSilver, 12, 165, 384, 166) == 384 - 12, batch);
        EXPECT_EQ(c.At(19, 164) == clSilver, batch);
        EXPECT_EQ(c.At(23, 164) == clSilver, batch);
        EXPECT_EQ(c.At(19, 163), clWhite);
        EXPECT_EQ(c.At(21, 164), clWhite);
        EXPECT_EQ(c.image->Canvas.Pen.Style, TPenStyle::psDot);
        EXPECT_EQ(c.image->Canvas.PenPos, QPoint(384 + 15, 177 - 150 - 12));
    }
}

TEST(ChartMarks, LevelAndTimeMarks) {
    kordavo_u::SKONZ[2] = 50;
    Chart c;
    c.chart.K_GRID(true);
    c.chart.K_LEVELMARK(2, kordavo_u::SKONZ[2], true);
    c.chart.K_TIMEMARK(0, clRed, true);
    c.chart.K_TIMEMARK(90, clBlue, true);
    c.Save("chart-marks");
    EXPECT_GT(c.Row(clRed, 115), 100);
    EXPECT_GT(c.Count(clRed, 364, 103, 384, 113), 0);  // "S2", its top at 103
    EXPECT_EQ(c.Count(clRed, 364, 90, 384, 103), 0);
    EXPECT_GT(c.Column(clRed, 15), 60);
    EXPECT_GT(c.Column(clBlue, 375), 60);
    EXPECT_EQ(c.Count(clBlue, 374, 0, 375, 160), 0);
    EXPECT_GT(c.Count(clBlue, 370, 167, 384, 177), 0);  // "90" in the time labels' row

    Chart slider;
    kordavo_u::SKONZ[1] = 100;
    slider.chart.SliderChart(1, 0);
    EXPECT_GT(slider.Row(clRed, 65), 100);
    EXPECT_GT(slider.Count(clRed, 344, 53, 384, 63), 0);  // "S1=100" at (W - 40, H - L - 24)
    EXPECT_EQ(slider.image->Canvas.Pen.Style, TPenStyle::psSolid);
    EXPECT_EQ(slider.image->Canvas.PenPos, QPoint(15, 165));

    Chart time;
    time.chart.SliderChart(7, 0);  // the blue mark at 0 s, its label above the axis
    EXPECT_GT(time.Column(clBlue, 15), 60);
    EXPECT_GT(time.Count(clBlue, 20, 154, 30, 164), 0);
    EXPECT_EQ(time.Row(clRed, 65), 0);
}

TEST(ChartCurve, StepsResultsAndDischarge) {
    kordavo_u::SKONZ[3] = 60;
    Chart c;
    c.chart.BatchChart(3, kordavo_u::SKONZ[3], 10, 20);
    EXPECT_EQ(c.image->Canvas.PenPos, QPoint(15, 165));
    for (int step = 1; step <= 50; ++step) {
        c.timer.Tag = step;
        c.chart.ChartStep(step, static_cast<uint32_t>(step / 5), step == 40, step == 50);
    }
    c.Save("chart-curve");
    EXPECT_EQ(c.At(15, 165), clBlack);  // the first segment starts at the origin
    EXPECT_EQ(c.At(35, 145), clBlack);  // (20, 20)
    EXPECT_EQ(c.image->Canvas.PenPos, QPoint(65, 115));
    EXPECT_GT(c.Count(clRed, 52, 107, 70, 117), 0);  // "40/8" at (4·8 + 20, 177 − 40 − 30)
    EXPECT_GT(c.Count(clBlue, 60, 97, 80, 107), 0);  // "50/10" at (60, 97)

    c.chart.K_RESULTMARK(50, 12, clGreen, true);
    EXPECT_GT(c.Column(clGreen, 63), 60);
    EXPECT_EQ(c.image->Canvas.PenPos, QPoint(15 + 50, 177 - 50 - 12));  // back at the curve
    EXPECT_EQ(c.image->Canvas.Pen.Style, TPenStyle::psSolid);
}

TEST(ChartCurve, PointsBeyondTheImageAreClippedWithoutHarm) {
    Chart c;
    c.chart.K_GRID(true);
    c.timer.Tag = 385;
    c.chart.ChartStep(INT_MAX, UINT32_MAX, true, true);
    c.chart.ChartStep(INT_MIN, UINT32_MAX, true, true);
    c.chart.K_RESULTMARK(INT_MIN, UINT32_MAX, clGreen, true);
    c.chart.K_LEVELMARK(1, kordavo_u::SKONZ[1], true);
    kordavo_u::SKONZ[1] = INT_MIN;
    c.chart.K_LEVELMARK(1, kordavo_u::SKONZ[1], false);
    c.chart.K_TIMEMARK(INT_MAX, clRed, false);
    EXPECT_EQ(c.Count(clBlack, 0, 0, 384, 177), 0);
}

// What the chart writes, and where: each text with its position and colour,
// as the canvas records them.
std::vector<std::string> Texts(const std::vector<TCanvas::TTextDrawn>& drawn) {
    std::vector<std::string> texts;
    for (const auto& t : drawn) {
        const char* colour = t.Color == clGray    ? "gray"
                             : t.Color == clRed   ? "red"
                             : t.Color == clBlue  ? "blue"
                             : t.Color == clGreen ? "green"
                                                  : "other";
        texts.push_back(std::to_string(t.X) + "," + std::to_string(t.Y) + " " + t.Text.toStdString() + " " + colour);
    }
    return texts;
}

// The labels of the grid: seconds along the time axis every 60 pixels,
// levels along the level axis every 50, the highest at the top.
const std::vector<std::string> kGridTexts = {
    "10,167 0 gray",   "70,167 15 gray", "130,167 30 gray", "190,167 45 gray", "250,167 60 gray", "310,167 75 gray",
    "370,167 90 gray", "1,0 150 gray",   "1,50 100 gray",   "1,100 50 gray",   "1,150 0 gray",
};

std::vector<std::string> GridAnd(std::vector<std::string> marks) {
    std::vector<std::string> all = kGridTexts;
    all.insert(all.end(), marks.begin(), marks.end());
    return all;
}

TEST(ChartTexts, EachChartWritesItsTextsAtTheirPlaces) {
    for (int n = 1; n <= 5; ++n) kordavo_u::SKONZ[n] = 10 * n + 3;  // each class its own level
    struct Case {
        const char* name;
        std::function<void(monitor::TChart&)> draw;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"the batch grid", [](monitor::TChart& c) { c.K_GRID(true); }, kGridTexts},
        {"the slider grid", [](monitor::TChart& c) { c.K_GRID(false); }, kGridTexts},
        // T1 and T3 each at its own second; the threshold of the batch's class.
        {"a batch of class 4", [](monitor::TChart& c) { c.BatchChart(4, kordavo_u::SKONZ[4], 7, 21); },
         GridAnd({"38,167 7 red", "94,167 21 blue", "364,110 S4 red"})},
        {"a batch of class 1", [](monitor::TChart& c) { c.BatchChart(1, kordavo_u::SKONZ[1], 30, 2); },
         GridAnd({"130,167 30 red", "18,167 2 blue", "364,140 S1 red"})},
        // Each slider its own mark.
        {"slider S1", [](monitor::TChart& c) { c.SliderChart(1, 13); }, GridAnd({"344,140 S1=13 red"})},
        {"slider S2", [](monitor::TChart& c) { c.SliderChart(2, 23); }, GridAnd({"344,130 S2=23 red"})},
        {"slider S3", [](monitor::TChart& c) { c.SliderChart(3, 33); }, GridAnd({"344,120 S3=33 red"})},
        {"slider S4", [](monitor::TChart& c) { c.SliderChart(4, 43); }, GridAnd({"344,110 S4=43 red"})},
        {"slider S5", [](monitor::TChart& c) { c.SliderChart(5, 53); }, GridAnd({"344,100 S5=53 red"})},
        {"slider T1", [](monitor::TChart& c) { c.SliderChart(6, 25); }, GridAnd({"120,154 25 red"})},
        {"slider T3", [](monitor::TChart& c) { c.SliderChart(7, 40); }, GridAnd({"180,154 40 blue"})},
        // Value, then seconds, above the curve's point at those seconds.
        {"results at a chart step",
         [](monitor::TChart& c) {
             c.K_GRID(true);
             c.ChartStep(40, 8, true, false);
             c.ChartStep(57, 11, false, true);
             c.K_RESULTMARK(66, 19, clGreen, true);
         },
         GridAnd({"52,107 40/8 red", "64,90 57/11 blue", "96,81 66/19 green"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chart chart;
        std::vector<TCanvas::TTextDrawn> drawn;
        chart.image->Canvas.TextsDrawn = &drawn;
        c.draw(chart.chart);
        EXPECT_EQ(Texts(drawn), c.texts);
    }
}

// Which lines are dotted and which solid, measured along each line away
// from the labels: the share of its pixels in its colour, about half for
// the dotted pen.
TEST(ChartLines, EachLineInItsStyle) {
    kordavo_u::SKONZ[2] = 80;
    kordavo_u::SKONZ[3] = 120;
    struct Case {
        const char* name;
        std::function<void(monitor::TChart&)> draw;
        bool column;  // a column at X, else a row at X as y
        int x;
        TColor colour;
        bool dotted;
    };
    auto batch = [](monitor::TChart& c) {
        c.BatchChart(2, kordavo_u::SKONZ[2], 10, 20);
        c.K_RESULTMARK(50, 31, clGreen, true);
    };
    const Case cases[] = {
        {"time line", batch, true, 75, clSilver, true},
        {"level line", batch, false, 115, clSilver, true},
        {"base line", batch, false, 165, clSilver, false},
        {"T1 mark", batch, true, 55, clRed, true},
        {"T3 mark", batch, true, 95, clBlue, true},
        {"threshold", batch, false, 85, clRed, true},
        {"discharge", batch, true, 139, clGreen, true},
        {"slider threshold", [](monitor::TChart& c) { c.SliderChart(3, 120); }, false, 45, clRed, true},
        {"slider time", [](monitor::TChart& c) { c.SliderChart(6, 25); }, true, 115, clRed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chart chart;
        c.draw(chart.chart);
        const int length = c.column ? 140 : 340;
        const int n = c.column ? chart.Count(c.colour, c.x, 20, c.x + 1, 20 + length)
                               : chart.Count(c.colour, 20, c.x, 20 + length, c.x + 1);
        const double share = static_cast<double>(n) / length;
        if (c.dotted) {
            EXPECT_GT(share, 0.35);
            EXPECT_LT(share, 0.65);
        } else {
            EXPECT_GT(share, 0.9);
        }
    }
}

// The curve of a batch is solid: a rise of four units a step, as the
// displayed value climbs one unit a tick, leaves no gap in any row.
TEST(ChartCurve, ASteepCurveHasNoGaps) {
    kordavo_u::SKONZ[1] = 150;
    Chart c;
    c.chart.BatchChart(1, kordavo_u::SKONZ[1], 60, 80);
    for (int step = 1; step <= 20; ++step) {
        c.timer.Tag = step;
        c.chart.ChartStep(4 * step, static_cast<uint32_t>(step / 5), false, false);
    }
    // Each segment stops short of its end point, which the next one starts from.
    for (int y = 165 - 80 + 1; y <= 165; ++y) EXPECT_GT(c.Count(clBlack, 14, y, 37, y + 1), 0) << "row " << y;
}

}  // namespace
