/*
 * Draws finished batches off screen with the monitor's own chart class. The first batch of
 * PlotBatches is replayed step by step with its result marks, and the others are laid over it as
 * bare curves; PlotMean draws only bare curves and their mean on an empty chart. Where there is a
 * legend, the chart is copied onto a taller canvas with the lines below it. Both need at least one
 * batch, as the first one sets up the chart.
 */
#include "tools/batches/curveplot.h"

#include "toolkit/timage.h"
#include "toolkit/ttimer.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace batches {

namespace {

using archive::TBatchRecord;
using toolkit::TColor;

// Image1 and Timer1 as the window has them, off screen.
struct TChartImage {
    toolkit::TImage image{nullptr, 0, 0, kChartWidth, kChartHeight};
    toolkit::TTimer timer{nullptr};
    // Made from the image and the timer, so it must stay declared after them: members are built in
    // this order and destroyed in reverse.
    monitor::TChart chart{image, timer};
};

// Colours for curves over the first, none of them a colour the chart gives
// its own marks, grid or curve.
constexpr std::array<TColor, 8> kOverlayColours = {
    toolkit::clPurple,         toolkit::RGB(0, 128, 128), toolkit::RGB(255, 128, 0), toolkit::RGB(128, 0, 0),
    toolkit::RGB(255, 0, 255), toolkit::RGB(128, 128, 0), toolkit::RGB(0, 0, 128),   toolkit::RGB(0, 160, 255)};

// The colours start again after the eighth: curve 8, counted from 0, has the colour of curve 0.
TColor OverlayColour(size_t n) { return kOverlayColours[n % kOverlayColours.size()]; }

struct TLegendLine {
    TColor colour;
    QString text;
};

// The batch start's chart, its class's threshold at the batch's level.
void StartChart(monitor::TChart& chart, const TBatchRecord& batch) {
    chart.ResetPosition();
    chart.BatchChart(batch.batchClass, batch.level, batch.time1, batch.time2);
}

// A curve as the chart steps it, from the origin, one value per step, as far
// as the chart steps.
void DrawCurve(TChartImage& c, const std::vector<int32_t>& values, TColor colour) {
    c.image.Canvas.Pen.Color = colour;
    c.chart.K_MOVETO(0, 0);
    // With a chart width of 600, a curve of 700 values is cut to 601. The value at index 0 is
    // drawn at step 1, because step 0 is the origin.
    const size_t steps = std::min(values.size(), static_cast<size_t>(c.chart.Width()) + 1);
    for (size_t k = 1; k <= steps; ++k) c.chart.K_LINETO(static_cast<int64_t>(k), values[k - 1]);
}

std::vector<int32_t> Displayed(const TBatchRecord& batch) {
    std::vector<int32_t> values;
    values.reserve(batch.steps.size());
    for (const archive::TStep& step : batch.steps) values.push_back(step.displayed);
    return values;
}

// Per step index, the mean displayed value of the batches that reached it.
std::vector<int32_t> MeanCurve(const std::vector<TBatchRecord>& batches) {
    std::vector<int64_t> sums;
    std::vector<int64_t> counts;
    for (const TBatchRecord& batch : batches) {
        // Longer batches extend the sums with zeros. Each new index is counted at once by the
        // batch that brought it, so no count is left at zero for the division below.
        if (batch.steps.size() > sums.size()) sums.resize(batch.steps.size()), counts.resize(batch.steps.size());
        for (size_t k = 0; k < batch.steps.size(); ++k) sums[k] += batch.steps[k].displayed, ++counts[k];
    }
    std::vector<int32_t> mean(sums.size());
    // Batches of 10, 20 and of 30 give 20, 20: the second step is averaged over the one batch that
    // reached it. Halves round away from zero.
    for (size_t k = 0; k < sums.size(); ++k)
        mean[k] = static_cast<int32_t>(std::lround(static_cast<double>(sums[k]) / static_cast<double>(counts[k])));
    return mean;
}

// The chart with the legend's lines below it: a stroke of each colour and
// its text.
QImage WithLegend(const toolkit::TCanvas& chart, const std::vector<TLegendLine>& legend) {
    // This first size serves only to measure the text; the height with the legend is known after
    // that. Two entries with lines of 15 pixels add 4 + 30.
    toolkit::TCanvas canvas(chart.Width(), chart.Height());
    const int line = canvas.TextHeight("0") + 2;
    canvas.SetSize(chart.Width(), chart.Height() + 4 + line * static_cast<int>(legend.size()));
    canvas.Draw(0, 0, chart);
    canvas.Pen.Width = 2;
    int y = chart.Height() + 4;
    for (const TLegendLine& entry : legend) {
        canvas.Pen.Color = entry.colour;
        canvas.MoveTo(4, y + line / 2);
        canvas.LineTo(20, y + line / 2);
        canvas.TextOut(26, y, entry.text);
        y += line;
    }
    return canvas.Image();
}

QString LegendText(const TBatchRecord& batch) {
    return QString::number(batch.id) + "   " + QString::fromStdString(archive::IsoText(batch.start)) + "   recipe " +
           QString::fromStdString(batch.recipe);
}

}  // namespace

// Feeds the stored steps to the chart in order. T1 and T3 go along as flags with the step at their
// second, while T2 gets a mark of its own between steps: a T2 at second 90, with steps at 89 and
// 91, is drawn before the step at 91.
void ReplayBatch(monitor::TChart& chart, const TBatchRecord& batch) {
    using archive::T1, archive::T2, archive::T3;
    const auto& results = batch.results;
    StartChart(chart, batch);
    // Each flag is true only while its result exists and is still to be drawn, so the results are
    // read only where they have a value, and each is marked at most once.
    bool await1 = results[T1].has_value(), await2 = results[T2].has_value(), await3 = results[T3].has_value();
    const auto discharge = [&] {
        chart.K_RESULTMARK(results[T2]->value, results[T2]->seconds, toolkit::clGreen, true);
        await2 = false;
    };
    for (const archive::TStep& step : batch.steps) {
        if (await2 && step.Seconds() > results[T2]->seconds) discharge();
        // Tested before the advance, so a step is still drawn with the position at the width
        // itself.
        if (chart.Position() > chart.Width()) break;
        chart.AdvancePosition();
        const bool due1 = await1 && step.Seconds() == results[T1]->seconds;
        const bool due3 = await3 && step.Seconds() == results[T3]->seconds;
        // Cleared at the first match, so a second step within the same second does not mark the
        // result again.
        await1 = await1 && !due1;
        await3 = await3 && !due3;
        chart.ChartStep(step.displayed, step.Seconds(), due1, due3);
    }
    // A T2 later than the last step drawn still gets its mark.
    if (await2) discharge();
}

QImage PlotBatches(const std::vector<TBatchRecord>& batches) {
    TChartImage c;
    ReplayBatch(c.chart, batches.front());
    if (batches.size() == 1) return c.image.Canvas.Image();
    std::vector<TLegendLine> legend = {{toolkit::clBlack, LegendText(batches.front())}};
    for (size_t n = 1; n < batches.size(); ++n) {
        // The first batch has the chart's own curve, black in the legend, so the overlay colours
        // begin with the second.
        DrawCurve(c, Displayed(batches[n]), OverlayColour(n - 1));
        legend.push_back({OverlayColour(n - 1), LegendText(batches[n])});
    }
    return WithLegend(c.image.Canvas, legend);
}

QImage PlotMean(const std::vector<TBatchRecord>& batches, const std::string& caption) {
    TChartImage c;
    StartChart(c.chart, batches.front());
    for (size_t n = 0; n < batches.size(); ++n) DrawCurve(c, Displayed(batches[n]), OverlayColour(n));
    // The mean comes last and twice as wide, so that it lies over the single curves; they have no
    // legend entries.
    c.image.Canvas.Pen.Width = 2;
    DrawCurve(c, MeanCurve(batches), toolkit::clBlack);
    return WithLegend(c.image.Canvas, {{toolkit::clBlack, "mean: " + QString::fromStdString(caption)}});
}

}  // namespace batches
