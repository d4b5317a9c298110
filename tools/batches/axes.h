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

// A text of a picture where its layout puts it: BOX holds it whole, in the
// picture's coordinates (a turned text's box is the turned one). The
// layouts place every text of their pictures so; the drawing draws them there.
struct TText {
    QString text;
    QRectF box;
    bool title = false;   // in TitleFont, else in LabelFont
    bool turned = false;  // reads upwards, along a value axis
    QColor colour = Qt::black;
};
QFont FontOf(const TText& text);
// TEXT's box in FONT with its left edge at X and its top at Y.
QRectF TextBox(const QString& text, const QFont& font, double x, double y);
// TEXT cut with an ellipsis to WIDTH in FONT where it is wider.
QString Elided(const QString& text, const QFont& font, double width);
void DrawTexts(QPainter& painter, const std::vector<TText>& texts);

// TEXT across, centred on CENTRE as far as it lies within FROM to TO (cut
// to that width where it is wider), its top at TOP.
TText Across(const QString& text, bool title, double centre, double top, double from, double to);
// The picture's TITLE at its top from LEFT (right of any text already in
// TEXTS up there) to RIGHT.
void AddTitle(const QString& title, double left, double right, std::vector<TText>& texts);

// The ticks of LOW to HIGH over PIXELS, about COUNT or fewer, ROOM pixels
// or more apart.
std::vector<double> TicksApart(double low, double high, int count, double pixels, double room);

// POINTS joined in order with the painter's pen, in pieces: Qt's raster
// engine strokes one long antialiased polyline in a time that grows much
// faster than its length (3,750 points: half a second).
void DrawJoined(QPainter& painter, const std::vector<QPointF>& points);

// The ticks of a value axis beside PANEL (LOW at its bottom, HIGH at its
// top), as many as fit a line apart.
std::vector<double> ValueTicks(const QRectF& panel, double low, double high);

// The axis's texts: each tick's value left of PANEL, and TITLE turned along
// the axis where the panel is tall enough for it, else across, from the
// picture's left edge, just above the panel.
void AddValueAxisTexts(const QRectF& panel, double low, double high, const QString& title, std::vector<TText>& texts);

// The axis's light grid line at each tick across PANEL, and its frame.
void DrawValueAxis(QPainter& painter, const QRectF& panel, double low, double high);

}  // namespace batches
