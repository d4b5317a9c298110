// The pictures of archived batches, by pixels at the chart's coordinates.
#include "tools/batches/curveplot.h"

#include "kordavo_u/kordavo_u.h"
#include "toolkit/timage.h"
#include "toolkit/ttimer.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace toolkit;
using archive::T1, archive::T2, archive::T3;

namespace {

// Image1 and Timer1 as the window has them.
struct Chart {
    QWidget window;
    TImage* image = new TImage(&window, 2, 0, batches::kChartWidth, batches::kChartHeight);
    TTimer timer{&window, 50};
    monitor::TChart chart{*image, timer};
};

int Count(const QImage& image, TColor colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += image.pixel(x, y) == colour;
    return n;
}

void Save(const QImage& image, const char* name) {
    if (const char* dir = std::getenv("KORDAVO_TEST_IMAGES")) {
        QDir().mkpath(dir);
        image.save(QString(dir) + "/" + name + ".png");
    }
}

// A batch as the cycle runs it, tick by tick (every 50 ms, a chart step at
// every fourth), drawing the instrument's chart as it goes and keeping the
// record the archive keeps: the displayed value follows PLANT one unit a
// tick; the ticks from STALLFROM to STALLTO never come (the process stood
// still); the mixer discharges at the tick DISCHARGEMS, if any.
struct TBatchRun {
    int batchClass = 2, level = 70;
    int32_t time1 = 6, time2 = 15;
    std::function<int32_t(uint32_t ms)> plant;
    uint32_t endMs = 0;
    std::optional<uint32_t> dischargeMs;
    uint32_t stallFrom = 0, stallTo = 0;
};

archive::TBatchRecord RunBatch(const TBatchRun& run, Chart& c) {
    archive::TBatchRecord record;
    record.id = 1;
    record.batchClass = run.batchClass;
    record.level = run.level;
    record.time1 = run.time1;
    record.time2 = run.time2;
    kordavo_u::SKONZ[run.batchClass] = run.level;
    c.chart.ResetPosition();
    c.chart.BatchChart(run.batchClass, kordavo_u::SKONZ[run.batchClass], run.time1, run.time2);
    int32_t shown = 0;
    int suda = 0;
    int64_t lastStep = -1;
    bool await1 = true, await3 = true;
    const auto due = [&](int32_t control, uint32_t now) {
        return control == int64_t{now} || (lastStep < control && control < int64_t{now});
    };
    const auto result = [](int32_t value, uint32_t seconds) {
        return archive::TResult{std::to_string(value) + "\xC2\xB0/" + std::to_string(seconds) + "s", value, seconds,
                                true};
    };
    for (uint32_t ms = 0; ms <= run.endMs; ms += 50) {
        if (ms >= run.stallFrom && ms < run.stallTo) continue;
        const uint32_t seconds = ms / 1000;
        if (run.dischargeMs == ms) {
            c.chart.K_RESULTMARK(shown, seconds, clGreen, true);
            record.results[T2] = result(shown, seconds);
            break;
        }
        shown += run.plant(ms) > shown ? 1 : run.plant(ms) < shown ? -1 : 0;
        if (c.chart.Position() > c.chart.Width()) continue;
        if (suda == 4) {
            c.chart.AdvancePosition();
            suda = 0;
            const bool due1 = await1 && due(run.time1, seconds), due3 = await3 && due(run.time2, seconds);
            lastStep = seconds;
            c.chart.ChartStep(shown, seconds, due1, due3);
            record.steps.push_back({ms, shown});
            if (due1) record.results[T1] = result(shown, seconds), await1 = false;
            if (due3) record.results[T3] = result(shown, seconds), await3 = false;
        }
        ++suda;
    }
    kordavo_u::SKONZ[run.batchClass] = 0;
    return record;
}

// Up to 96 and back to 72, as the demo batch does.
int32_t Demo(uint32_t ms) { return ms < 8000 ? 96 : 72; }

TEST(CurvePlot, ABatchIsTheChartTheInstrumentDrewWhileItRan) {
    struct Case {
        const char* name;
        TBatchRun run;
    };
    const Case cases[] = {
        {"discharged", {2, 70, 6, 15, Demo, 21000, 21000}},
        {"T2 between steps, its value off the last step's", {3, 40, 4, 9, Demo, 13000, 12850}},
        {"T1 taken late after a stall", {2, 70, 6, 15, Demo, 21000, 21000, 5500, 7300}},
        {"mixer off before the control times", {1, 120, 30, 40, Demo, 12000, std::nullopt}},
        {"chart full: the curve stops at the edge, discharge still marked",
         {4, 90, 20, 60, [](uint32_t ms) { return static_cast<int32_t>(ms / 700 % 150); }, 120000, 110000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kordavo_u::SKONZ[c.run.batchClass] = 33;
        Chart drawn;
        const archive::TBatchRecord record = RunBatch(c.run, drawn);
        kordavo_u::SKONZ[c.run.batchClass] = 33;
        const QImage plot = batches::PlotBatches({record});
        Save(plot, c.name);
        EXPECT_EQ(plot, drawn.image->Canvas.Image());
        EXPECT_EQ(kordavo_u::SKONZ[c.run.batchClass], 33) << "the instrument's levels are left as they were";
    }
}

// The result texts where the chart writes them: value/seconds 20 pixels to
// the right of the mark's time and 30 above the value.
TEST(CurvePlot, ResultsStandAtTheStepsTheyWereTakenAt) {
    Chart drawn;
    const archive::TBatchRecord record = RunBatch({2, 70, 6, 15, Demo, 21000, 21000}, drawn);
    Chart replayed;
    std::vector<TCanvas::TTextDrawn> texts;
    replayed.image->Canvas.TextsDrawn = &texts;
    batches::ReplayBatch(replayed.chart, record);
    std::vector<std::string> marks;
    for (const auto& t : texts)
        if (t.Color != clGray)
            marks.push_back(std::to_string(t.X) + "," + std::to_string(t.Y) + " " + t.Text.toStdString());
    const int v1 = record.results[T1]->value, v2 = record.results[T2]->value, v3 = record.results[T3]->value;
    EXPECT_EQ(marks, (std::vector<std::string>{"34,167 6", "70,167 15", "364,83 S2",
                                               "44," + std::to_string(147 - v1) + " " + std::to_string(v1) + "/6",
                                               "80," + std::to_string(147 - v3) + " " + std::to_string(v3) + "/15",
                                               "104," + std::to_string(147 - v2) + " " + std::to_string(v2) + "/21"}));
}

TEST(CurvePlot, FurtherBatchesOverTheFirstInColoursOfTheirOwnWithALegend) {
    Chart first, second, third;
    archive::TBatchRecord a = RunBatch({2, 70, 6, 15, Demo, 21000, 21000}, first);
    archive::TBatchRecord b = RunBatch({2, 70, 6, 15, [](uint32_t) { return 40; }, 21000, 21000}, second);
    archive::TBatchRecord c = RunBatch({2, 70, 6, 15, [](uint32_t) { return 130; }, 21000, 21000}, third);
    b.id = 2, c.id = 3;
    const QImage plot = batches::PlotBatches({a, b, c});
    Save(plot, "plot-overlaid");
    ASSERT_GT(plot.height(), batches::kChartHeight);
    // Past its climb each flat curve is a row at its level, in its colour.
    const TColor colourB = plot.pixel(15 + 60, 177 - 12 - 40), colourC = plot.pixel(15 + 60, 177 - 12 - 130);
    for (TColor colour : {colourB, colourC}) {
        for (TColor chartColour : {clBlack, clWhite, clSilver, clGray, clRed, clBlue, clGreen})
            EXPECT_NE(colour, chartColour);
    }
    EXPECT_NE(colourB, colourC);
    EXPECT_GT(Count(plot, colourB, 15 + 45, 125, 15 + 84, 126), 30);
    EXPECT_GT(Count(plot, colourC, 15 + 45, 35, 15 + 84, 36), 30);
    // The first batch's curve stays where the others do not cross it: its
    // plateau at 72.
    const int plateau = Count(first.image->Canvas.Image(), clBlack, 15 + 60, 93, 15 + 84, 94);
    EXPECT_GT(plateau, 15);
    EXPECT_EQ(Count(plot, clBlack, 15 + 60, 93, 15 + 84, 94), plateau);
    // A legend line per batch, each with its colour's stroke and a text.
    const int below = batches::kChartHeight;
    for (TColor colour : {clBlack, colourB, colourC}) EXPECT_GT(Count(plot, colour, 0, below, 24, plot.height()), 10);
    EXPECT_GT(Count(plot, clBlack, 26, below, 384, plot.height()), 100);
}

TEST(CurvePlot, ThePeriodsCurvesWithTheirMean) {
    Chart one, two, three;
    const archive::TBatchRecord low = RunBatch({2, 70, 6, 15, [](uint32_t) { return 40; }, 21000, 21000}, one);
    const archive::TBatchRecord high = RunBatch({2, 70, 6, 15, [](uint32_t) { return 80; }, 21000, 21000}, two);
    // A shorter batch counts only for the steps it reached.
    const archive::TBatchRecord shortOne = RunBatch({2, 70, 6, 15, [](uint32_t) { return 120; }, 15000, 15000}, three);
    const QImage plot = batches::PlotMean({low, high, shortOne}, "recipe R1, 3 batches");
    Save(plot, "plot-mean");
    // The three while all ran: (40 + 80 + 120) / 3 = 80; then (40 + 80) / 2.
    // The short one's 75 steps (15 s at five a second), the others' 105.
    EXPECT_GT(Count(plot, clBlack, 15 + 35, 177 - 12 - 80, 15 + 70, 177 - 12 - 79), 30);
    EXPECT_GT(Count(plot, clBlack, 15 + 80, 177 - 12 - 60, 15 + 104, 177 - 12 - 59), 20);
    EXPECT_EQ(Count(plot, clBlack, 15 + 80, 177 - 12 - 80, 15 + 104, 177 - 12 - 79), 0);
    // The start chart of the first: its threshold and control times.
    EXPECT_GT(Count(plot, clRed, 20, 177 - 12 - 70, 360, 177 - 12 - 69), 100);
    EXPECT_GT(Count(plot, clRed, 15 + 24, 20, 15 + 25, 150), 40);
    EXPECT_GT(Count(plot, clBlack, 26, batches::kChartHeight, 384, plot.height()), 50);
}

}  // namespace
