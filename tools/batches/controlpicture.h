// The control chart's picture: the individuals chart over the moving-range
// chart, their lines labelled with their values beside them.
#pragma once

#include "tools/batches/axes.h"
#include "tools/batches/controlchart.h"
#include "tools/batches/picturesize.h"

#include <QPainter>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

namespace batches {

// Where a chart lies in a picture: the two panels and their scales.
struct TControlLayout {
    QRectF individuals, ranges;  // ranges empty in the compact form
    double low = 0, high = 1;    // the individuals' values at the panel's bottom and top
    double rangeHigh = 1;        // the moving range at the top of its panel (0 at its bottom)
    size_t count = 0;            // points
    std::vector<size_t> ticks;   // the points the batches' axis marks
    // The Ith point's x, in both panels.
    double X(size_t i) const;
    double Y(double value) const;
    double RangeY(double range) const;
};

// A line's label, placed.
struct TLineLabel {
    QString text;  // "UCL 72.30"
    QRectF box;
    double lineY = 0;  // the line it names
};

struct TControlPicture {
    TControlLayout layout;
    // The individuals chart's (CL, UCL, LCL, each class's threshold) and the
    // moving-range chart's (its mean and its UCL), none overlapping another.
    std::vector<TLineLabel> labels;
    // Every other text: the title, the axes' ticks and titles, the rules'
    // numbers at the points that break them (where they fit); none
    // overlapping another or a label, all inside the picture.
    std::vector<TText> texts;
};

// CHART in a picture of SIZE, TITLE above it (cut to the width where it is
// wider); COMPACT where room is short (the report's pages): the individuals
// chart alone, its batches' axis without a title.
TControlPicture LayOutControl(const TControlChart& chart, TPixels size, bool compact = false,
                              const std::string& title = {});

// Draws CHART as PICTURE lays it out: the 1 and 2 sigma zones
// shaded, CL, UCL and LCL, each class's threshold, the points joined in
// order, those breaking a rule marked and named with the rules' numbers.
void DrawControl(QPainter& painter, const TControlChart& chart, const TControlPicture& picture);

}  // namespace batches
