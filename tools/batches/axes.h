// What the analysis pictures' axes share: a linear scale, its round ticks,
// the palette as Qt's colours, and labels placed apart.
#pragma once

#include "tools/batches/palette.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

#include <vector>

namespace batches {

inline QColor Colour(TRgb c) { return QColor(c.r, c.g, c.b); }
QPen PenOf(const TCurveStyle& style, double width);

// The labels' and the axes' font: 13 px, 16 px bold for titles.
QFont LabelFont();
QFont TitleFont();

// Round steps of 1, 2 or 5 times a power of ten, about COUNT over LOW to
// HIGH; the ticks at their multiples within it.
std::vector<double> Ticks(double low, double high, int count);
// A tick's text: as many decimals as STEP needs.
QString TickText(double value, double step);

// VALUE's coordinate on an axis that runs from LOW at FROM to HIGH at TO.
inline double Scale(double value, double low, double high, double from, double to) {
    return high == low ? (from + to) / 2 : from + (value - low) / (high - low) * (to - from);
}

// A text's box with its left edge at X and its middle at Y, in LabelFont.
QRectF LabelBox(const QString& text, double x, double y);

// POINTS joined in order with the painter's pen, in pieces: Qt's raster
// engine strokes one long antialiased polyline in a time that grows much
// faster than its length (3,750 points: half a second).
void DrawJoined(QPainter& painter, const std::vector<QPointF>& points);

// Y's ticks on the left of PANEL, LOW at its bottom and HIGH at its top,
// with a light grid line each, and TITLE turned along the axis.
void DrawValueAxis(QPainter& painter, const QRectF& panel, double low, double high, const QString& title);

}  // namespace batches
