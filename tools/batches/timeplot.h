// Batches' curves on true seconds, for analysis: x in seconds from each
// batch's start over the whole batch, every chart step at the time of the
// tick that stepped, T1, T2 and T3 marked where and when they were taken,
// each batch's class threshold, a legend inside the picture.
#pragma once

#include "archive/record.h"
#include "tools/batches/axes.h"
#include "tools/batches/picturesize.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <filesystem>

#include <string>
#include <vector>

namespace batches {

// Past this many batches the legend sums up instead of naming each.
inline constexpr size_t kLegendBatches = 12;

// The displayed value batch after batch at one time.
struct TBandPoint {
    double seconds = 0;
    double mean = 0, deviation = 0;  // over the batches that ran until then; the deviation from two on
};

// Every 0.2 s (the chart's step) from 0 to the end of the longest batch:
// the mean and the sample standard deviation of the displayed value of the
// batches still running then (each batch's last step at or before it, 0
// before its first).
std::vector<TBandPoint> MeanBand(const std::vector<archive::TBatchRecord>& batches);

struct TTimeLayout {
    QRectF plot;                  // the curves' panel
    QRectF legend;                // the legend's box, inside the picture
    std::vector<double> samples;  // the y of each legend entry's sample, of those that fit
    double seconds = 1;           // at the panel's right edge
    double low = 0, high = 100;   // the values at its bottom and top
    double X(double s) const;
    double Y(double value) const;
};

struct TTimeLabel {
    QString text;  // "T1 65", "threshold 70 (class 2)"
    QRectF box;
};

struct TTimePicture {
    TTimeLayout layout;
    // The marks' and the thresholds' labels that fit, none overlapping
    // another or the legend; a mark whose label would is left unlabelled.
    std::vector<TTimeLabel> labels;
    std::vector<QString> legend;  // its entries' whole texts, in order
    bool legendShort = false;     // an entry cut or left out for want of room
    // Every other text: the title, the axes' ticks and titles, the legend's
    // lines (an entry wider than the room beside the panel on lines of its
    // own, cut where a part alone is wider); none overlapping another, all
    // inside the picture.
    std::vector<TText> texts;
};

// BATCHES (read with their curves; with MEAN their mean and its band too)
// in a picture of SIZE, TITLE above.
TTimePicture LayOutTime(const std::vector<archive::TBatchRecord>& batches, bool mean, TPixels size,
                        const std::string& title = {});

// Draws BATCHES as PICTURE lays them out: the Nth in
// CurveStyle(N) (palette.h), its plant's own values too when it is alone;
// each class's threshold; the marks, T1 a circle, T2 a square, T3 a
// triangle, in the batch's colour; with MEAN the mean curve in black over
// a grey band of one standard deviation either side.
void DrawTime(QPainter& painter, const std::vector<archive::TBatchRecord>& batches, bool mean,
              const TTimePicture& picture);

// The report's small picture of BATCH on true seconds: its curve, its
// plant's values, its threshold and its marks, the scales' ticks with their
// units; no title, no legend, no labels (the report's row says them).
TTimeLayout SmallLayout(const archive::TBatchRecord& batch, TPixels size);
QImage SmallTimeImage(const archive::TBatchRecord& batch, TPixels size);

// The picture of BATCHES, laid out and drawn, as an image.
QImage TimeImage(const std::vector<archive::TBatchRecord>& batches, bool mean, TPixels size, const std::string& title);

// The same to PATH (PNG or SVG by its
// name); throws TFault for a file that cannot be written.
void WriteTimePlot(const std::filesystem::path& path, const std::vector<archive::TBatchRecord>& batches, bool mean,
                   TPixels size, const std::string& title);

}  // namespace batches
