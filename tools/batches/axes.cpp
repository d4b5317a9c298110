#include "tools/batches/axes.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace batches {

QPen PenOf(const TCurveStyle& style, double width) {
    QPen pen(Colour(style.colour), width);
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
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

QString TickText(double value, double step) {
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

QRectF LabelBox(const QString& text, double x, double y) {
    const QFontMetricsF metrics(LabelFont());
    return {x, y - metrics.height() / 2, metrics.horizontalAdvance(text), metrics.height()};
}

void DrawJoined(QPainter& painter, const std::vector<QPointF>& points) {
    constexpr size_t kPiece = 32;  // segments
    for (size_t i = 0; i + 1 < points.size(); i += kPiece) {
        QPainterPath piece(points[i]);
        for (size_t k = i + 1; k < std::min(i + kPiece + 1, points.size()); ++k) piece.lineTo(points[k]);
        painter.drawPath(piece);  // a path in SVG too
    }
}

void DrawValueAxis(QPainter& painter, const QRectF& panel, double low, double high, const QString& title) {
    painter.setFont(LabelFont());
    const std::vector<double> ticks = Ticks(low, high, 6);
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    for (double t : ticks) {
        const double y = Scale(t, low, high, panel.bottom(), panel.top());
        painter.setPen(QPen(QColor(225, 225, 225), 1));
        painter.drawLine(QPointF(panel.left(), y), QPointF(panel.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(panel.left() - 56, y - 10, 50, 20), Qt::AlignRight | Qt::AlignVCenter,
                         TickText(t, step));
    }
    painter.save();
    painter.translate(panel.left() - 62, panel.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-panel.height() / 2, -18, panel.height(), 18), Qt::AlignCenter, title);
    painter.restore();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(panel);
}

}  // namespace batches
