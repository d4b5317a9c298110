/*
 * Draws batches' displayed values over the seconds since their start, as a small picture of one
 * batch or a full one with title, legend and labels. The full one takes two steps: LayOutTime
 * measures the texts and fixes panel, scales and places, then DrawTime paints by that layout and
 * needs the same batches and the same MEAN. Both get their entries from Legend, so samples and
 * entries match by place. The small picture has its own panel and axes but shares ScaleTo and
 * DrawCurves. The layout's X and Y turn seconds and values into pixels throughout.
 */
#include "tools/batches/timeplot.h"

#include "tools/batches/axes.h"
#include "tools/batches/labelplace.h"
#include "tools/batches/palette.h"
#include "tools/batches/vectorpicture.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace batches {

namespace {

using archive::TBatchRecord;

// Pixels left of, above and below the panel of the full picture; the room at its right depends on
// the legend and is worked out in LayOutTime.
constexpr double kLeft = 76, kTop = 44, kBottom = 56;
constexpr uint32_t kStepMs = 200;  // the chart's step
const QColor kThresholdColour(70, 70, 70);
// Partly transparent, since the band is painted over the curves and they must show through.
const QColor kBandColour(90, 90, 90, 110);

// The batch's last instant the record holds, in milliseconds.
uint32_t EndMs(const TBatchRecord& b) {
    // Only the last step and the last tick are looked at, so both lists must be in order of time.
    // With the last step at 61800 ms, the last tick at 62000 ms and a T3 at 65 s, the end is
    // 65000. A record with none of these ends at 0.
    uint32_t end = 0;
    if (!b.steps.empty()) end = b.steps.back().ms;
    if (!b.ticks.empty()) end = std::max(end, b.ticks.back().ms);
    for (const auto& result : b.results)
        if (result) end = std::max(end, result->seconds * 1000);
    return end;
}

// Each class's threshold among BATCHES, by class and level.
std::set<std::pair<int32_t, int32_t>> Thresholds(const std::vector<TBatchRecord>& batches) {
    // The set drops repeats, so a threshold is drawn and labelled once however many batches share
    // it. A class whose level differs between batches appears once per level.
    std::set<std::pair<int32_t, int32_t>> levels;
    for (const TBatchRecord& b : batches) levels.insert({b.batchClass, b.level});
    return levels;
}

// The first 16 characters of the ISO text reach to the minutes; the T between date and time
// becomes a blank.
QString Day(const archive::TWallTime& t) {
    return QString::fromStdString(archive::IsoText(t).substr(0, 16)).replace('T', ' ');
}

// What a legend line shows before its text.
enum class Sample { Curve, Mean, Band, Plant, Threshold, None };

// An entry given only a text keeps Sample::None and gets no line drawn before it.
struct TLegendEntry {
    QString text;
    Sample sample = Sample::None;
    size_t curve = 0;  // for a Curve, the batch's place
};

// Up to kLegendBatches batches each get a line of their own, beyond that four lines sum them up.
// The double blanks between the parts of a batch's line matter: Wrapped breaks a long line only
// there. Without batches the first branch is taken, so front() and back() are not reached.
std::vector<TLegendEntry> Legend(const std::vector<TBatchRecord>& batches, bool mean) {
    std::vector<TLegendEntry> lines;
    if (batches.size() <= kLegendBatches) {
        for (size_t i = 0; i < batches.size(); ++i) {
            const TBatchRecord& b = batches[i];
            lines.push_back({QString::number(b.id) + "  " + Day(b.start) + "  recipe " +
                                 QString::fromStdString(b.recipe) + "  class " + QString::number(b.batchClass),
                             Sample::Curve, i});
        }
    } else {
        std::set<std::string> recipes;
        for (const TBatchRecord& b : batches) recipes.insert(b.recipe);
        QString names;
        for (const std::string& r : recipes) names += (names.isEmpty() ? "" : ", ") + QString::fromStdString(r);
        lines.push_back({QString::number(batches.size()) + " batches, each in a colour and line style"});
        lines.push_back({(recipes.size() == 1 ? "recipe " : "recipes ") + names});
        // The first and the last batch stand for the time span, so BATCHES must come in order of
        // their start.
        lines.push_back({"from " + Day(batches.front().start)});
        lines.push_back({"to " + Day(batches.back().start)});
    }
    if (mean) {
        lines.push_back({"mean", Sample::Mean});
        lines.push_back({"mean \u00b1 1 standard deviation", Sample::Band});
    }
    if (batches.size() == 1) lines.push_back({"plant's value, every tick", Sample::Plant});
    lines.push_back({"threshold of the class", Sample::Threshold});
    lines.push_back({"T1 \u25cf   T2 \u25a0   T3 \u25b2  as taken"});
    return lines;
}

// The plant's values are drawn only for a batch alone, in a lighter shade of the first curve
// colour; lighter(150) is half as bright again.
QColor PlantColour() { return Colour(kCurveColours[0]).lighter(150); }

// The distance from one legend line to the next, which is also the least distance asked for
// between two threshold labels.
double LineHeight() { return LabelBox("0", 0, 0).height() + 4; }

// The marks' labels of the batches, where they fit: beside each mark,
// right or left, above or below, the first place free of other labels and
// of the marks.
void PlaceMarkLabels(const std::vector<TBatchRecord>& batches, const TTimeLayout& l, std::vector<TTimeLabel>& labels) {
    std::vector<QRectF> marks;
    for (const TBatchRecord& b : batches)
        for (const auto& r : b.results)
            if (r) marks.emplace_back(l.X(r->seconds) - 6, l.Y(r->value) - 6, 12, 12);
    for (const TBatchRecord& b : batches) {
        for (int w = 0; w < 3; ++w) {
            if (!b.results[w]) continue;
            const QString text = QString(archive::kWhichName[w]) + " " + QString::number(b.results[w]->value);
            const double x = l.X(b.results[w]->seconds), y = l.Y(b.results[w]->value);
            const QRectF size = LabelBox(text, 0, 0);
            // The places are tried in this order: above right, above left, below right, below
            // left. The offsets' y is negative upwards, as the painter's y grows down the picture.
            for (const QPointF offset :
                 {QPointF(7, -size.height() / 2 - 7), QPointF(-7 - size.width(), -size.height() / 2 - 7),
                  QPointF(7, size.height() / 2 + 7), QPointF(-7 - size.width(), size.height() / 2 + 7)}) {
                const QRectF box = LabelBox(text, x + offset.x(), y + offset.y());
                const bool free =
                    l.plot.contains(box) && std::none_of(labels.begin(), labels.end(),
                                                         [&](const TTimeLabel& o) { return o.box.intersects(box); });
                if (!free) continue;
                // A placed label joins LABELS at once and so blocks its place for the marks that
                // follow; earlier batches go first. A mark for which no place is free stays
                // without a label.
                labels.push_back({text, box});
                break;
            }
        }
    }
}

// Draws the mark around AT. The shapes are those the legend's last line names: a circle for T1, a
// square for T2, a triangle for T3. The white outline sets the mark off from a curve of the same
// colour.
void DrawMark(QPainter& painter, int which, QPointF at, const QColor& colour) {
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(colour);
    if (which == archive::T1) {
        painter.drawEllipse(at, 5, 5);
    } else if (which == archive::T2) {
        painter.drawRect(QRectF(at.x() - 4.5, at.y() - 4.5, 9, 9));
    } else {
        painter.drawPolygon(QPolygonF({at + QPointF(0, -6), at + QPointF(5.5, 4), at + QPointF(-5.5, 4)}));
    }
}

// The displayed curve as the chart stepped it, from the origin, held at its
// last value to the batch's end.
std::vector<QPointF> Curve(const TBatchRecord& b, const TTimeLayout& l) {
    // The last point repeats the last displayed value at EndMs, so the curve reaches a result or
    // tick later than the last step. A batch without steps gives the origin alone.
    std::vector<QPointF> points = {{l.X(0), l.Y(0)}};
    for (const archive::TStep& s : b.steps) points.emplace_back(l.X(s.ms / 1000.0), l.Y(s.displayed));
    if (!b.steps.empty()) points.emplace_back(l.X(EndMs(b) / 1000.0), l.Y(b.steps.back().displayed));
    return points;
}

// The outline runs forward along mean plus deviation and back along mean minus deviation, so that
// the polygon closes around the band. Walking both edges forward would make it cross itself.
void DrawBandArea(QPainter& painter, const std::vector<TBandPoint>& band, const TTimeLayout& l) {
    QPolygonF area;
    for (const TBandPoint& p : band) area << QPointF(l.X(p.seconds), l.Y(p.mean + p.deviation));
    for (auto p = band.rbegin(); p != band.rend(); ++p) area << QPointF(l.X(p->seconds), l.Y(p->mean - p->deviation));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBandColour);
    painter.drawPolygon(area);
    // The brush is cleared so that shapes drawn later are not filled in the band's colour.
    painter.setBrush(Qt::NoBrush);
}

// The seconds' ticks along L's panel, as many as fit their texts apart.
std::vector<double> TimeTicks(const TTimeLayout& l) {
    // The room per tick is the width of the largest text, the seconds rounded up, plus 10 pixels:
    // for 122.4 s the text "123" is measured. LayOutTime and DrawTimeAxis both take their ticks
    // from here, so the texts stand under their lines.
    return TicksApart(0, l.seconds, 12, l.plot.width(),
                      LabelBox(QString::number(std::ceil(l.seconds)), 0, 0).width() + 10);
}

// Draws the pale lines across the panel and a 4 pixel tick below it for each time. The numbers are
// not drawn here: LayOutTime puts them among the picture's texts.
void DrawTimeAxis(QPainter& painter, const TTimeLayout& l) {
    for (double t : TimeTicks(l)) {
        const double x = l.X(t);
        painter.setPen(QPen(QColor(235, 235, 235), 1));
        painter.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
        painter.setPen(Qt::black);
        painter.drawLine(QPointF(x, l.plot.bottom()), QPointF(x, l.plot.bottom() + 4));
    }
}

// The legend's box and each entry's sample; its texts are among the
// picture's.
void DrawLegend(QPainter& painter, const std::vector<TLegendEntry>& legend, const TTimeLayout& l) {
    const QRectF& box = l.legend;
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(box);
    // The loop runs over the samples, not the legend: an entry that found no room in the box has
    // no sample, and the entries that did are the first ones, so the places agree.
    for (size_t i = 0; i < l.samples.size(); ++i) {
        const double y = l.samples[i];
        const QLineF sample(box.left() + 6, y, box.left() + 34, y);
        const TLegendEntry& entry = legend[i];
        // The band's sample is this filled bar; its pen below is NoPen, so no line is drawn
        // through it.
        if (entry.sample == Sample::Band) painter.fillRect(QRectF(sample.x1(), y - 5, 28, 10), kBandColour);
        // One pen for each value of Sample, in the order of the enum, as the value is the index. A
        // new kind of sample needs its pen at the same place.
        const QPen pens[] = {PenOf(CurveStyle(entry.curve), 2),
                             QPen(Qt::black, 2.5),
                             QPen(Qt::NoPen),
                             QPen(PlantColour(), 1),
                             QPen(kThresholdColour, 1.5, Qt::DashDotLine),
                             QPen(Qt::NoPen)};
        painter.setPen(pens[static_cast<int>(entry.sample)]);
        painter.drawLine(sample);
    }
}

// In L's panel: each class's threshold, the curves (a batch alone with its
// plant's values), with MEAN the band and the mean, and the marks.
void DrawCurves(QPainter& painter, const std::vector<TBatchRecord>& batches, bool mean, const TTimeLayout& l) {
    // The order is the order of covering: thresholds lie lowest, then the plant's values, the
    // curves, the band and the mean, with the marks on top.
    for (const auto& [batchClass, level] : Thresholds(batches)) {
        painter.setPen(QPen(kThresholdColour, 1.5, Qt::DashDotLine));
        painter.drawLine(QPointF(l.plot.left(), l.Y(level)), QPointF(l.plot.right(), l.Y(level)));
    }
    // ScaleTo counts the ticks' values under the same condition, so they fit the panel. The two
    // conditions must change together.
    if (batches.size() == 1) {
        std::vector<QPointF> plant;
        for (const archive::TTick& t : batches.front().ticks) plant.emplace_back(l.X(t.ms / 1000.0), l.Y(t.plant));
        painter.setPen(QPen(PlantColour(), 1));
        DrawJoined(painter, plant);
    }
    for (size_t i = 0; i < batches.size(); ++i) {
        // Too many curves for a legend line each are also drawn thinner, at 1 pixel instead of 2.
        painter.setPen(PenOf(CurveStyle(i), batches.size() > kLegendBatches ? 1 : 2));
        DrawJoined(painter, Curve(batches[i], l));
    }
    // Without MEAN the band is empty, and the steps up to the mean's curve then have no points to
    // draw.
    const std::vector<TBandPoint> band = mean ? MeanBand(batches) : std::vector<TBandPoint>();
    DrawBandArea(painter, band, l);
    std::vector<QPointF> means;
    for (const TBandPoint& p : band) means.emplace_back(l.X(p.seconds), l.Y(p.mean));
    painter.setPen(QPen(Qt::black, 2.5));
    DrawJoined(painter, means);
    // A loop of its own, after all curves, so that no later batch's curve runs over an earlier
    // batch's marks.
    for (size_t i = 0; i < batches.size(); ++i)
        for (int w = 0; w < 3; ++w)
            if (const auto& r = batches[i].results[w])
                DrawMark(painter, w, QPointF(l.X(r->seconds), l.Y(r->value)), Colour(CurveStyle(i).colour));
}

}  // namespace

// One point per kStepMs from 0 to the end of the longest batch: the mean and the standard
// deviation of what the batches showed at that instant. Without batches there are no points.
std::vector<TBandPoint> MeanBand(const std::vector<TBatchRecord>& batches) {
    std::vector<uint32_t> ends;
    for (const TBatchRecord& b : batches) ends.push_back(EndMs(b));
    const uint32_t longest = ends.empty() ? 0 : *std::max_element(ends.begin(), ends.end());
    // For each batch, how many of its steps lie at or before the current instant. The counts only
    // move forward, so each list of steps is walked once and must be in order of time.
    std::vector<size_t> at(batches.size(), 0);
    std::vector<TBandPoint> band;
    for (uint32_t ms = 0; ms <= longest; ms += kStepMs) {
        double sum = 0, squares = 0;
        int n = 0;
        for (size_t i = 0; i < batches.size(); ++i) {
            const TBatchRecord& b = batches[i];
            // A batch counts up to its own end and then drops out, so later points rest on fewer
            // batches. With ends at 60000 and 65000 ms, both count at 60000 and one from 60200 on.
            if (ends[i] < ms) continue;
            while (at[i] < b.steps.size() && b.steps[at[i]].ms <= ms) ++at[i];
            // Before its first step a batch counts with 0, in line with Curve, which starts at the
            // origin.
            const double v = at[i] == 0 ? 0 : b.steps[at[i] - 1].displayed;
            sum += v, squares += v * v, ++n;
        }
        if (n == 0) continue;
        const double mean = sum / n;
        // The sample deviation from the running sums: for 10 and 20 the sum is 30, the squares 500
        // and the mean 15, so (500 - 450) / 1 = 50 and the root is about 7.07. Rounding can take
        // the difference slightly below 0 where values are equal, hence the max. One batch alone
        // gives 0.
        const double deviation = n > 1 ? std::sqrt(std::max(0.0, (squares - sum * mean) / (n - 1))) : 0;
        band.push_back({ms / 1000.0, mean, deviation});
    }
    return band;
}

// 0 seconds falls on the panel's left edge and SECONDS on its right.
double TTimeLayout::X(double s) const { return Scale(s, 0, seconds, plot.left(), plot.right()); }
// LOW goes to the bottom and HIGH to the top, as pixels count downwards. The scales must be set by
// ScaleTo before either function is used.
double TTimeLayout::Y(double value) const { return Scale(value, low, high, plot.bottom(), plot.top()); }

namespace {

// L's scales for BATCHES: the seconds to the end of the longest, the values
// from 0 (or below) to the highest value, threshold or result.
void ScaleTo(const std::vector<TBatchRecord>& batches, TTimeLayout& l) {
    // The starting values are the least ranges shown, one second and 0 to 10. They keep the scales
    // from shrinking to nothing for a batch without steps or results.
    uint32_t end = 1000;
    double low = 0, high = 10;
    for (const TBatchRecord& b : batches) {
        end = std::max(end, EndMs(b));
        for (const archive::TStep& s : b.steps)
            low = std::min(low, double(s.displayed)), high = std::max(high, double(s.displayed));
        if (batches.size() == 1)
            for (const archive::TTick& t : b.ticks)
                low = std::min(low, double(t.plant)), high = std::max(high, double(t.plant));
        high = std::max(high, double(b.level));
        for (const auto& r : b.results)
            if (r) low = std::min(low, double(r->value)), high = std::max(high, double(r->value));
    }
    // A little air is added beyond the data: an end of 60000 ms gives 61.2 s, and values from 0 to
    // 200 give a scale from -6 to 216. The larger share on top leaves room above the highest mark.
    l.seconds = end / 1000.0 * 1.02;
    l.low = low - (high - low) * 0.03;
    l.high = high + (high - low) * 0.08;
}

// The report's small picture: the scales' ticks in a small font, the units
// with the last of them.
void DrawSmallAxes(QPainter& painter, const TTimeLayout& l) {
    QFont font = LabelFont();
    font.setPixelSize(10);
    painter.setFont(font);
    // The distance of the first two ticks is handed to TickText below with each value; a scale
    // with a single tick uses 1 instead.
    const std::vector<double> xs = Ticks(0, l.seconds, 6), ys = Ticks(l.low, l.high, 4);
    for (const double t : xs) {
        const double x = l.X(t);
        painter.setPen(QPen(QColor(230, 230, 230), 1));
        painter.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - 24, l.plot.bottom() + 1, 48, 13), Qt::AlignCenter,
                         TickText(t, xs.size() > 1 ? xs[1] - xs[0] : 1) + (t == xs.back() ? " s" : ""));
    }
    for (const double v : ys) {
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, l.Y(v) - 7, l.plot.left() - 3, 14), Qt::AlignRight | Qt::AlignVCenter,
                         TickText(v, ys.size() > 1 ? ys[1] - ys[0] : 1) + "°");
    }
    // The frame comes after the pale lines, so it covers their ends, and without a brush, so it
    // does not paint over them.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(l.plot);
}

}  // namespace

// Leaves 30 pixels at the left for the values' texts, 6 at the right, 5 above and 16 below for the
// seconds, whose texts take the first 14 of these.
TTimeLayout SmallLayout(const TBatchRecord& batch, TPixels size) {
    TTimeLayout l;
    l.plot = QRectF(30, 5, size.width - 36, size.height - 5 - 16);
    ScaleTo({batch}, l);
    return l;
}

// The axes are drawn before the clip is set, as their texts lie outside the panel. The clip then
// keeps curves and marks from running over them.
QImage SmallTimeImage(const TBatchRecord& batch, TPixels size) {
    const TTimeLayout l = SmallLayout(batch, size);
    return DrawnImage(size, [&](QPainter& painter) {
        DrawSmallAxes(painter, l);
        painter.setClipRect(l.plot);
        DrawCurves(painter, {batch}, false, l);
    });
}

namespace {

// TEXT's lines where it is wider than WIDTH: its parts (apart by two spaces
// or more) as many on a line as fit, a part alone wider cut (and CUT set).
std::vector<QString> Wrapped(const QString& text, double width, bool& cut) {
    // The usual case: a text that fits is returned as it is, with its double blanks.
    if (LabelBox(text, 0, 0).width() <= width) return {text};
    std::vector<QString> lines;
    QString line;  // with the spaces after its last part
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf("  ", at);
        if (end < 0) end = text.size();
        qsizetype next = end;
        while (next < text.size() && text[next] == ' ') ++next;
        const QString part = text.mid(at, end - at);
        // A part that does not fit starts a new line, but only if something is on the current one.
        // A part too wide by itself therefore gets a line to itself and is shortened below.
        if (!line.isEmpty() && LabelBox(line + part, 0, 0).width() > width) {
            lines.push_back(line.trimmed());
            line.clear();
        }
        line += part + text.mid(end, next - end);
        at = next;
    }
    lines.push_back(line.trimmed());
    // Elided is worked out from the old line before exchange replaces it, so WHOLE holds the text
    // from before and the comparison tells whether anything was cut. The |= keeps a cut found
    // earlier, in this entry or another.
    for (QString& line : lines) {
        const QString whole = std::exchange(line, Elided(line, LabelFont(), width));
        cut |= line != whole;
    }
    return lines;
}

// The legend's lines inside its box, each entry whole or not at all: the
// texts among PICTURE's, the samples' places in its layout.
void PlaceLegend(const std::vector<TLegendEntry>& legend, double width, TTimePicture& picture) {
    // WIDTH must be the one LayOutTime counted the lines with, or the box would not have the
    // height these lines need.
    TTimeLayout& l = picture.layout;
    const double line = LineHeight();
    double y = l.legend.top() + 4;
    for (const TLegendEntry& entry : legend) {
        const std::vector<QString> lines = Wrapped(entry.text, width, picture.legendShort);
        // The place stops at the first entry that does not fit, even if a later, shorter one
        // would. That keeps the samples matched to the legend's entries by index.
        if (y + line * double(lines.size()) > l.legend.bottom() - 4) {  // a picture too small for all
            picture.legendShort = true;
            break;
        }
        // An entry on several lines has its sample beside the first of them.
        l.samples.push_back(y + line / 2);
        for (const QString& text : lines) {
            picture.texts.push_back({text, LabelBox(text, l.legend.left() + 40, y + line / 2)});
            y += line;
        }
    }
}

}  // namespace

// The order of the steps matters: the legend's width decides how wide the panel is, panel and
// scales together make X and Y usable, and only then can ticks, threshold labels and mark labels
// be placed.
TTimePicture LayOutTime(const std::vector<TBatchRecord>& batches, bool mean, TPixels size, const std::string& title) {
    TTimePicture picture;
    TTimeLayout& l = picture.layout;
    // The legend as wide as its widest entry, up to nine twentieths of the
    // picture; an entry wider than that on lines of its own.
    const std::vector<TLegendEntry> legend = Legend(batches, mean);
    // The 52 pixels are what the legend takes beside its texts. For a picture 1000 pixels wide the
    // texts get at most 398, the legend at most 450, and the panel then ends at 534, 16 pixels
    // short of the legend's box.
    const double room = size.width * 0.45 - 52;
    double widest = 0;
    size_t lines = 0;
    for (const TLegendEntry& entry : legend) {
        picture.legend.push_back(entry.text);
        for (const QString& text : Wrapped(entry.text, room, picture.legendShort))
            widest = std::max(widest, LabelBox(text, 0, 0).width()), ++lines;
    }
    const double legendWidth = widest + 52;
    l.plot = QRectF(kLeft, kTop, size.width - kLeft - legendWidth - 16, size.height - kTop - kBottom);
    ScaleTo(batches, l);

    const double line = LineHeight();
    const double right = size.width - 8;
    // The box is as high as its lines plus 4 pixels above and below, but ends at least 8 pixels
    // above the picture's lower edge; PlaceLegend then drops the entries that have no room.
    l.legend = QRectF(right - legendWidth + 8, kTop, legendWidth - 8,
                      std::min(size.height - kTop - 8.0, line * double(lines) + 8));
    PlaceLegend(legend, room, picture);
    AddValueAxisTexts(l.plot, l.low, l.high, "consistency (°)", picture.texts);
    const std::vector<double> ticks = TimeTicks(l);
    for (double t : ticks) {
        const QString text = TickText(t, ticks.size() > 1 ? ticks[1] - ticks[0] : 1);
        const QRectF box = LabelBox(text, 0, 0);
        picture.texts.push_back({text, box.translated(l.X(t) - box.width() / 2, l.plot.bottom() + 4 - box.top())});
    }
    // The axis title may run across the whole picture unless the legend reaches down to its
    // height; then it must end 4 pixels left of the box.
    const double below = l.plot.bottom() + 24;
    picture.texts.push_back(Across("seconds from the batch start (s)", false, l.plot.center().x(), below, 4,
                                   l.legend.bottom() > below ? l.legend.left() - 4 : size.width - 4));
    AddTitle(QString::fromStdString(title), kLeft, l.legend.right(), picture.texts);
    // The thresholds' labels just above their lines at the panel's right
    // end, spread apart, cut to the panel; then the marks' where they fit.
    std::vector<QString> texts;
    // Each label would like to stand half a line above its threshold. Levels close together would
    // make labels overlap, so SpreadApart moves them at least a line apart within the panel.
    std::vector<double> wanted;
    for (const auto& [batchClass, level] : Thresholds(batches)) {
        texts.push_back(Elided("threshold " + QString::number(level) + " (class " + QString::number(batchClass) + ")",
                               LabelFont(), l.plot.width() - 12));
        wanted.push_back(l.Y(level) - line / 2);
    }
    const std::vector<double> at = SpreadApart(wanted, line, l.plot.top(), l.plot.bottom());
    for (size_t i = 0; i < texts.size(); ++i) {
        const QRectF box = LabelBox(texts[i], 0, at[i]);
        picture.labels.push_back({texts[i], box.translated(l.plot.right() - box.width() - 6, 0)});
    }
    // The threshold labels are already in the list, so the marks' labels keep clear of them. With
    // more batches than the legend lists, the marks get no labels.
    if (batches.size() <= kLegendBatches) PlaceMarkLabels(batches, l, picture.labels);
    return picture;
}

// PICTURE must come from LayOutTime for the same batches and MEAN: the scales, the samples' places
// and the labels are taken from it unchecked.
void DrawTime(QPainter& painter, const std::vector<TBatchRecord>& batches, bool mean, const TTimePicture& picture) {
    const TTimeLayout& l = picture.layout;
    DrawValueAxis(painter, l.plot, l.low, l.high);
    DrawTimeAxis(painter, l);
    // Only the curves are clipped to the panel. The clip must be off again before the legend and
    // the axis texts, which lie outside it.
    painter.setClipRect(l.plot);
    DrawCurves(painter, batches, mean, l);
    painter.setClipping(false);
    painter.setFont(LabelFont());
    // The labels come after the curves, each on a nearly opaque white ground, so that they stay
    // readable where a curve passes behind.
    for (const TTimeLabel& label : picture.labels) {
        painter.fillRect(label.box, QColor(255, 255, 255, 200));
        painter.setPen(Qt::black);
        painter.drawText(label.box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, label.text);
    }
    // The entries are built again because the picture keeps just their texts, not which sample and
    // curve each one shows.
    DrawLegend(painter, Legend(batches, mean), l);
    DrawTexts(painter, picture.texts);
}

// The layout is made once, before painting starts; the painting function only reads it.
QImage TimeImage(const std::vector<TBatchRecord>& batches, bool mean, TPixels size, const std::string& title) {
    const TTimePicture picture = LayOutTime(batches, mean, size, title);
    return DrawnImage(size, [&](QPainter& painter) { DrawTime(painter, batches, mean, picture); });
}

// The same picture as TimeImage, laid out and painted by the same two functions, but on the
// painter that WriteDrawing provides for the file at PATH.
void WriteTimePlot(const std::filesystem::path& path, const std::vector<TBatchRecord>& batches, bool mean, TPixels size,
                   const std::string& title) {
    const TTimePicture picture = LayOutTime(batches, mean, size, title);
    WriteDrawing(path, size, title, [&](QPainter& painter) { DrawTime(painter, batches, mean, picture); });
}

}  // namespace batches
