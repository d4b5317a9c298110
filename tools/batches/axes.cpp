/*
 * Measures and draws the ticks, texts and lines of a picture with axes. Layout comes first:
 * AddValueAxisTexts and AddTitle append measured boxes to a list, and DrawTexts later draws them
 * where they lie. AddTitle looks at the boxes already in the list, so it has to run after the
 * texts it must clear. Labels and grid lines both take their ticks from ValueTicks, so they agree
 * as long as both calls get the same panel and range.
 */
#include "tools/batches/axes.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace batches {

QPen PenOf(const TCurveStyle& style, double width) {
    QPen pen(Colour(style.colour), width);
    // Indexed by the value of style.line, so the order here must follow that enum's.
    constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
    pen.setStyle(kStyles[static_cast<int>(style.line)]);
    return pen;
}

QFont LabelFont() {
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    return font;
}

QFont TitleFont() {
    QFont font = LabelFont();
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

// LOW 0, HIGH 100 and COUNT 6 give a rough step of 16.7, a power of 10 and so a step of 20: six
// ticks. An empty or reversed range, or a NaN, gives LOW alone.
std::vector<double> Ticks(double low, double high, int count) {
    if (!(high > low)) return {low};
    const double rough = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10;
    for (double m : {1.0, 2.0, 5.0})
        if (rough <= m * power) {
            step = m * power;
            break;
        }
    std::vector<double> ticks;
    // The 1e-9 of a step at both ends keeps a tick that rounding puts just outside the range.
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

QString TickText(double value, double step) {
    // A step of 0.05 has a -log10 of 1.3, so two decimals; the 1e-9 keeps rounding from giving
    // 0.01 a third.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

QRectF LabelBox(const QString& text, double x, double y) {
    const QFontMetricsF metrics(LabelFont());
    return {x, y - metrics.height() / 2, metrics.horizontalAdvance(text), metrics.height()};
}

QFont FontOf(const TText& text) { return text.title ? TitleFont() : LabelFont(); }

QRectF TextBox(const QString& text, const QFont& font, double x, double y) {
    const QFontMetricsF metrics(font);
    return {x, y, metrics.horizontalAdvance(text), metrics.height()};
}

QString Elided(const QString& text, const QFont& font, double width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

void DrawTexts(QPainter& painter, const std::vector<TText>& texts) {
    for (const TText& t : texts) {
        painter.setPen(t.colour);
        painter.setFont(FontOf(t));
        if (!t.turned) {
            painter.drawText(t.box, Qt::AlignCenter | Qt::TextDontClip, t.text);
            continue;
        }
        painter.save();
        // Turning about the box's centre needs a rectangle with its sides swapped: a box 16 wide
        // and 80 high is drawn as 80 by 16 around the origin.
        painter.translate(t.box.center());
        painter.rotate(-90);
        painter.drawText(QRectF(-t.box.height() / 2, -t.box.width() / 2, t.box.height(), t.box.width()),
                         Qt::AlignCenter | Qt::TextDontClip, t.text);
        painter.restore();
    }
}

TText Across(const QString& text, bool title, double centre, double top, double from, double to) {
    const QFont font = title ? TitleFont() : LabelFont();
    const QString shown = Elided(text, font, to - from);
    const QRectF box = TextBox(shown, font, 0, top);
    // The inner max keeps the upper bound from falling below FROM, which std::clamp does not
    // allow.
    const double left = std::clamp(centre - box.width() / 2, from, std::max(from, to - box.width()));
    return {shown, box.translated(left, 0), title};
}

void AddTitle(const QString& title, double left, double right, std::vector<TText>& texts) {
    if (title.isEmpty()) return;
    constexpr double kTitleTop = 6;
    const double bottom = kTitleTop + QFontMetricsF(TitleFont()).height();
    for (const TText& t : texts)
        if (t.box.top() < bottom) left = std::max(left, t.box.right() + 12);
    TText text = Across(title, true, 0, kTitleTop, left, right);
    if (!text.text.isEmpty()) texts.push_back(std::move(text));
}

std::vector<double> TicksApart(double low, double high, int count, double pixels, double room) {
    for (;; --count) {
        std::vector<double> ticks = Ticks(low, high, count);
        // For 0 to 100 over 60 pixels with ROOM 20, counts 6 and 5 give steps of 20, 12 pixels
        // apart; count 4 gives 50, 30 pixels apart, and is taken.
        if (count <= 1 || ticks.size() < 2 || (ticks[1] - ticks[0]) / (high - low) * pixels >= room) return ticks;
    }
}

void DrawJoined(QPainter& painter, const std::vector<QPointF>& points) {
    constexpr size_t kPiece = 32;  // segments
    // Each piece begins at the point the last one ended on, so the line has no gap: 70 points make
    // pieces 0-32, 32-64 and 64-69.
    for (size_t i = 0; i + 1 < points.size(); i += kPiece) {
        QPainterPath piece(points[i]);
        for (size_t k = i + 1; k < std::min(i + kPiece + 1, points.size()); ++k) piece.lineTo(points[k]);
        painter.drawPath(piece);  // a path in SVG too
    }
}

std::vector<double> ValueTicks(const QRectF& panel, double low, double high) {
    return TicksApart(low, high, 6, panel.height(), LabelBox("0", 0, 0).height() + 4);
}

void AddValueAxisTexts(const QRectF& panel, double low, double high, const QString& title, std::vector<TText>& texts) {
    const std::vector<double> ticks = ValueTicks(panel, low, high);
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    for (double t : ticks) {
        const QString text = TickText(t, step);
        const QRectF box = LabelBox(text, 0, Scale(t, low, high, panel.bottom(), panel.top()));
        texts.push_back({text, box.translated(panel.left() - 6 - box.width(), 0)});
    }
    const QRectF along = TextBox(title, LabelFont(), 0, 0);
    if (along.width() <= panel.height()) {
        texts.push_back(
            {title, QRectF(4, panel.center().y() - along.width() / 2, along.height(), along.width()), false, true});
    } else {
        // Across, clear of the top tick's text.
        texts.push_back({title, along.translated(4, panel.top() - along.height() / 2 - 4 - along.height())});
    }
}

void DrawValueAxis(QPainter& painter, const QRectF& panel, double low, double high) {
    for (double t : ValueTicks(panel, low, high)) {
        const double y = Scale(t, low, high, panel.bottom(), panel.top());
        painter.setPen(QPen(QColor(225, 225, 225), 1));
        painter.drawLine(QPointF(panel.left(), y), QPointF(panel.right(), y));
    }
    painter.setPen(QPen(Qt::black, 1));
    // A brush left by earlier drawing would fill the frame and hide the grid lines.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(panel);
}

}  // namespace batches
