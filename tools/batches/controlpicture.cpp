/*
 * Turns a control chart into a picture in two passes: LayOutControl works out panels, scales and
 * the place of every text, and DrawControl paints from that result. The layout's X, Y and RangeY
 * carry batch numbers and values to pixels in both passes, and callers can use the layout alone to
 * find a point. Texts are placed in turn against those already there, so the order of the placing
 * steps matters. The chart given to DrawControl must be the one that was laid out.
 */
#include "tools/batches/controlpicture.h"

#include "tools/batches/axes.h"
#include "tools/batches/labelplace.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace batches {

namespace {

// Pixels around the panels: kRight leaves the column for the line labels, and kGap lies between
// the two panels. The compact form has kCompactBottom in place of kBottom and kGap together.
constexpr double kLeft = 76, kRight = 190, kTop = 44, kBottom = 52, kCompactBottom = 24, kGap = 36;
const QColor kZone1(240, 240, 240);
const QColor kZone2(224, 224, 224);

// Each class's threshold on the chart, by class and level (a level changed
// within the period gives a line for each).
std::set<std::pair<int32_t, int32_t>> Thresholds(const TControlChart& chart) {
    // A set, so that a threshold shared by many batches gives one line and one label, sorted by
    // class and then by level.
    std::set<std::pair<int32_t, int32_t>> levels;
    for (const TControlPoint& p : chart.points) levels.insert({p.batchClass, p.level});
    return levels;
}

QString Fixed(double value) { return QString::number(value, 'f', 2); }

// Labels for LINES (text, y) right of PANEL, spread apart within TOP to
// BOTTOM, each cut to the picture's RIGHT edge where it is wider.
void PlaceLabels(const std::vector<std::pair<QString, double>>& lines, const QRectF& panel, double top, double bottom,
                 double right, std::vector<TLineLabel>& labels) {
    std::vector<double> wanted;
    for (const auto& line : lines) wanted.push_back(line.second);
    // The height of one label plus 2 pixels is the least distance between neighbours.
    const double height = LabelBox("0", 0, 0).height() + 2;
    const std::vector<double> at = SpreadApart(wanted, height, top, bottom);
    const double left = panel.right() + 14;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString text = Elided(lines[i].first, LabelFont(), right - left);
        // The box has the spread place, while lineY keeps the line's true height; DrawLabels joins
        // the two with a stroke, so a label that was moved still shows its line.
        labels.push_back({text, LabelBox(text, left, at[i]), lines[i].second});
    }
}

QString RulesText(const std::vector<int>& rules) {
    // Rules 1 and 3 give "1+3".
    QString text;
    for (int rule : rules) text += (text.isEmpty() ? "" : "+") + QString::number(rule);
    return text;
}

void DrawLine(QPainter& painter, const QRectF& panel, double y, const QPen& pen) {
    painter.setPen(pen);
    painter.drawLine(QPointF(panel.left(), y), QPointF(panel.right(), y));
}

// The values (or the moving ranges) joined in order, a dot each.
void DrawSeries(QPainter& painter, const std::vector<QPointF>& points, double dot) {
    painter.setPen(QPen(Colour(kBlue), 1.2));
    painter.setBrush(Qt::NoBrush);
    DrawJoined(painter, points);
    // Without a pen the dots have no outline, so their radius is exactly DOT.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour(kBlue));
    for (const QPointF& p : points) painter.drawEllipse(p, dot, dot);
}

void DrawLabels(QPainter& painter, const TControlPicture& picture) {
    painter.setFont(LabelFont());
    for (const TLineLabel& label : picture.labels) {
        painter.setPen(QPen(QColor(120, 120, 120), 1));
        // The labels of the moving-range chart start here too: both panels have the same left edge
        // and width.
        const double x = picture.layout.individuals.right();
        painter.drawLine(QPointF(x, label.lineY), QPointF(label.box.left() - 2, label.box.center().y()));
        painter.setPen(Qt::black);
        painter.drawText(label.box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, label.text);
    }
}

bool Free(const QRectF& box, const TControlPicture& picture) {
    // Boxes that only touch at an edge do not intersect, so they count as free.
    return std::none_of(picture.texts.begin(), picture.texts.end(),
                        [&](const TText& t) { return t.box.intersects(box); }) &&
           std::none_of(picture.labels.begin(), picture.labels.end(),
                        [&](const TLineLabel& l) { return l.box.intersects(box); });
}

// The rules' numbers beside the points that break them, away from the
// centre line, or on the other side, inside the individuals' panel and
// clear of the other texts; none where neither is.
void PlaceRules(const TControlChart& chart, TControlPicture& picture) {
    const TControlLayout& layout = picture.layout;
    for (size_t i = 0; i < chart.points.size(); ++i) {
        const TControlPoint& p = chart.points[i];
        if (p.rules.empty()) continue;
        const QString text = RulesText(p.rules);
        // Pixel y grows downwards, so -16 is above the point. With the centre at 70, a value of 75
        // tries above first and then below; a value of 65 the other way round.
        const double y = layout.Y(p.value), away = p.value >= chart.limits.centre ? -16 : 16;
        for (double offset : {away, -away}) {
            const QRectF size = LabelBox(text, 0, y + offset);
            const QRectF box = size.translated(layout.X(i) - size.width() / 2, 0);
            if (!layout.individuals.contains(box) || !Free(box, picture)) continue;
            // Added at once, so that the numbers of later points keep clear of this one.
            picture.texts.push_back({text, box, false, false, Colour(kVermilion)});
            break;
        }
    }
}

// The batches along the lowest panel, counted from 1, whole ones only, as
// many as fit apart; under them, but in the compact form, the axis's title.
void PlaceBatchAxis(TControlLayout& layout, TPixels size, bool compact, std::vector<TText>& texts) {
    const QRectF& panel = layout.ranges.isEmpty() ? layout.individuals : layout.ranges;
    const double count = double(std::max<size_t>(layout.count, 1));
    // The count is the widest number on the axis; its width plus 10 pixels is the room each number
    // gets.
    const double room = LabelBox(QString::number(count), 0, 0).width() + 10;
    // The first and last points stand half a slot inside the panel, so the axis from 1 to the
    // count is one slot shorter than the panel: 10 points over 500 pixels span 450.
    for (double tick : TicksApart(1, count, 10, panel.width() * (count - 1) / count, room)) {
        const double t = std::round(tick);
        if (std::abs(tick - t) > 1e-6) continue;  // a few batches: whole ones only
        const QString text = QString::number(t);
        const QRectF box = LabelBox(text, 0, 0);
        texts.push_back(
            {text, box.translated(layout.X(size_t(t) - 1) - box.width() / 2, panel.bottom() + 4 - box.top())});
        // The axis counts from 1 and the points from 0: the number 5 marks point 4. DrawControl
        // draws the tick strokes from this list.
        layout.ticks.push_back(size_t(t) - 1);
    }
    if (compact) return;
    texts.push_back(Across("batch, in start order (" + QString::number(layout.count) + " batches)", false,
                           panel.center().x(), panel.bottom() + 22, 4, size.width - 4));
}

}  // namespace

// Puts each point in the middle of its own slot: with the panel's left at 76, a width of 400 and 4
// points, the first is at 126 and the last at 426. A count of zero is taken as one, so that
// nothing is divided by zero.
double TControlLayout::X(size_t i) const {
    return individuals.left() + (double(i) + 0.5) * individuals.width() / double(std::max<size_t>(count, 1));
}

// The scale's low end is at the panel's bottom, so a greater value has a smaller y.
double TControlLayout::Y(double value) const {
    return Scale(value, low, high, individuals.bottom(), individuals.top());
}

double TControlLayout::RangeY(double range) const { return Scale(range, 0, rangeHigh, ranges.bottom(), ranges.top()); }

// Works from the outside in: the panels, then the scales, then whatever needs a pixel position. Y
// and RangeY give right results only after low, high and rangeHigh are set, so no line or label
// may be worked out before them.
TControlPicture LayOutControl(const TControlChart& chart, TPixels size, bool compact, const std::string& title) {
    const TControlLimits& limits = chart.limits;
    TControlPicture picture;
    TControlLayout& layout = picture.layout;
    layout.count = chart.points.size();
    const double width = size.width - kLeft - kRight;
    // For a height of 480 the full form leaves 480 - 44 - 88 = 348 pixels, split into 222.72 and
    // 125.28; with the gap between them the lower panel ends at 428, which is 52 above the edge.
    // The compact form gives all its 412 to the one panel.
    const double panels = size.height - kTop - (compact ? kCompactBottom : kBottom + kGap);
    layout.individuals = QRectF(kLeft, kTop, width, compact ? panels : panels * 0.64);
    if (!compact) layout.ranges = QRectF(kLeft, layout.individuals.bottom() + kGap, width, panels * 0.36);
    // The scales begin at the limits and widen to take in each value, threshold and moving range,
    // so that every line and point falls inside its panel. A missing moving range counts as 0 and
    // changes nothing.
    double low = limits.Lower(), high = limits.Upper(), rangeHigh = limits.MovingRangeUpper();
    for (const TControlPoint& p : chart.points) {
        low = std::min({low, double(p.value), double(p.level)});
        high = std::max({high, double(p.value), double(p.level)});
        rangeHigh = std::max(rangeHigh, double(p.movingRange.value_or(0)));
    }
    // 6 percent is added at each end: 60 to 80 becomes 58.8 to 81.2. Where all values, limits and
    // thresholds are equal the pad is 1, as a scale of no height could not be divided by.
    const double pad = high > low ? (high - low) * 0.06 : 1;
    layout.low = low - pad;
    layout.high = high + pad;
    layout.rangeHigh = rangeHigh > 0 ? rangeHigh * 1.08 : 1;

    std::vector<std::pair<QString, double>> lines = {{"UCL " + Fixed(limits.Upper()), layout.Y(limits.Upper())},
                                                     {"CL " + Fixed(limits.centre), layout.Y(limits.centre)},
                                                     {"LCL " + Fixed(limits.Lower()), layout.Y(limits.Lower())}};
    for (const auto& [batchClass, level] : Thresholds(chart))
        lines.push_back(
            {"threshold " + QString::number(level) + " (class " + QString::number(batchClass) + ")", layout.Y(level)});
    const QString unit = QString(archive::kWhichName[chart.result]) + " (°)";
    AddValueAxisTexts(layout.individuals, layout.low, layout.high, unit, picture.texts);
    if (!compact) {
        AddValueAxisTexts(layout.ranges, 0, layout.rangeHigh, "moving range (°)", picture.texts);
        // Both charts' labels spread together down the column beside them,
        // so that those of one never meet those of the other.
        lines.push_back({"UCL " + Fixed(limits.MovingRangeUpper()), layout.RangeY(limits.MovingRangeUpper())});
        lines.push_back({"MR " + Fixed(limits.movingRange), layout.RangeY(limits.movingRange)});
    }
    // The label column ends where the lowest panel does.
    const QRectF& lowest = compact ? layout.individuals : layout.ranges;
    PlaceLabels(lines, layout.individuals, kTop, lowest.bottom(), size.width - 4, picture.labels);
    PlaceBatchAxis(layout, size, compact, picture.texts);
    AddTitle(QString::fromStdString(title), kLeft, size.width - 8, picture.texts);
    // Last, because it looks for room among the labels, axis texts and title already placed.
    PlaceRules(chart, picture);
    return picture;
}

// Paints from back to front: zones, axes, lines, series, rings, and the texts on top. Positions
// come from PICTURE, values and limits from CHART.
void DrawControl(QPainter& painter, const TControlChart& chart, const TControlPicture& picture) {
    const TControlLayout& layout = picture.layout;
    const TControlLimits& limits = chart.limits;
    const QRectF& top = layout.individuals;
    // The zones: 2 to 3 sigma darker than 1 to 2.
    const auto band = [&](double from, double to, const QColor& colour) {
        // The two corners may come in either order, as the bands below the centre run downwards,
        // so the rectangle is normalized; the intersection then cuts it to the panel.
        painter.fillRect(
            QRectF(QPointF(top.left(), layout.Y(from)), QPointF(top.right(), layout.Y(to))).normalized() & top, colour);
    };
    // With a centre of 70 and a sigma of 2, the light bands are 72 to 74 and 66 to 68, the dark
    // ones 74 to 76 and 64 to 66. The middle, within 1 sigma, stays white.
    for (int side : {-1, 1}) {
        band(limits.centre + side * limits.sigma, limits.centre + side * 2 * limits.sigma, kZone1);
        band(limits.centre + side * 2 * limits.sigma, limits.centre + side * 3 * limits.sigma, kZone2);
    }
    DrawValueAxis(painter, top, layout.low, layout.high);
    const bool withRanges = !layout.ranges.isEmpty();
    if (withRanges) DrawValueAxis(painter, layout.ranges, 0, layout.rangeHigh);
    // Keeps wide lines, dots and rings from running over the panel's edge. The second panel
    // replaces this clip with its own, and it must be off before the labels, which lie outside
    // both.
    painter.setClipRect(top);
    DrawLine(painter, top, layout.Y(limits.centre), QPen(Qt::black, 1.5));
    for (double limit : {limits.Upper(), limits.Lower()})
        DrawLine(painter, top, layout.Y(limit), QPen(Qt::black, 1.5, Qt::DashLine));
    for (const auto& [batchClass, level] : Thresholds(chart))
        DrawLine(painter, top, layout.Y(level), QPen(Colour(kVermilion), 2, Qt::DashDotLine));
    const double dot = layout.count > 400 ? 1.5 : 3;
    std::vector<QPointF> values, ranges;
    for (size_t i = 0; i < chart.points.size(); ++i) {
        values.emplace_back(layout.X(i), layout.Y(chart.points[i].value));
        // A point without a moving range is left out, but the others keep their own index for x,
        // so each range stands under its batch.
        if (chart.points[i].movingRange) ranges.emplace_back(layout.X(i), layout.RangeY(*chart.points[i].movingRange));
    }
    DrawSeries(painter, values, dot);
    // The breaks: a ring each (their rules' numbers are among the texts).
    painter.setPen(QPen(Colour(kVermilion), 2));
    painter.setBrush(Qt::NoBrush);
    // VALUES has one entry for each point, so the same index serves both; RANGES may be shorter
    // and could not be used so.
    for (size_t i = 0; i < chart.points.size(); ++i)
        if (!chart.points[i].rules.empty()) painter.drawEllipse(values[i], dot + 3, dot + 3);
    if (withRanges) {
        painter.setClipRect(layout.ranges);
        DrawLine(painter, layout.ranges, layout.RangeY(limits.movingRange), QPen(Qt::black, 1.5));
        DrawLine(painter, layout.ranges, layout.RangeY(limits.MovingRangeUpper()), QPen(Qt::black, 1.5, Qt::DashLine));
        DrawSeries(painter, ranges, dot);
    }
    painter.setClipping(false);
    DrawLabels(painter, picture);
    painter.setPen(Qt::black);
    const double bottom = (withRanges ? layout.ranges : top).bottom();
    for (size_t i : layout.ticks) painter.drawLine(QPointF(layout.X(i), bottom), QPointF(layout.X(i), bottom + 4));
    DrawTexts(painter, picture.texts);
}

}  // namespace batches
