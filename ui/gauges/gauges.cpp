/*
 * Keeps a value within a range, turns it into a whole percentage and paints that. A setter that
 * changes the look or the percentage repaints at once, and paintEvent then asks Picture for a
 * finished image. Compose builds it in memory: it draws the chosen kind on a black overlay,
 * combines that with a black base by exclusive or, and lays the percentage text over it the same
 * way. The range setters pull the current value along, so outside loading it stays between the two
 * ends.
 */
#include "ui/gauges/gauges.h"

#include "toolkit/core/rounding.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gauges {

using toolkit::TCanvas;
using toolkit::TCopyMode;
using toolkit::TRect;

// Truncation keeps 100 for a value that has reached the end: 199 of 200 is 99.5 and gives 99. A
// range of no length reads as 0 percent.
int32_t SolveForY(int64_t X, int64_t Z) {
    if (Z == 0) return 0;
    return static_cast<int32_t>(std::trunc(static_cast<double>(X) * 100.0 / Z));
}

// Turns a percentage into a length in pixels: 50 percent of 99 is 49.5 and gives 49.
int32_t SolveForX(int32_t Y, int32_t Z) { return static_cast<int32_t>(std::trunc(Y * 0.01 * Z)); }

// The size is set first, since Width() and Height() in the fill must be the new ones. The brush
// stays solid in the frame colour for the caller.
void TBltBitmap::MakeLike(const TCanvas& ATemplate) {
    SetSize(ATemplate.Width(), ATemplate.Height());
    Brush.Color = clWindowFrame;
    Brush.Style = toolkit::TBrushStyle::bsSolid;
    FillRect({0, 0, Width(), Height()});
}

TGauge::TGauge(QWidget* AOwner) : QWidget(AOwner) {
    resize(100, 100);
    setAttribute(Qt::WA_OpaquePaintEvent);  // it paints every pixel of its area
}

// Measured from the minimum: 75 between 50 and 150 gives 25. Widening before the subtraction keeps
// a range across the whole 32 bits from overflowing.
int32_t TGauge::GetPercentDone() const {
    return SolveForY(int64_t{FCurValue} - FMinValue, int64_t{FMaxValue} - FMinValue);
}

// repaint() paints immediately instead of queueing, so callers skip it when nothing visible has
// changed.
void TGauge::Changed() { repaint(); }

void TGauge::SetGaugeKind(TGaugeKind Value) { Assign(FKind, Value); }

void TGauge::SetShowText(bool Value) { Assign(FShowText, Value); }

void TGauge::SetBorderStyle(TBorderStyle Value) { Assign(FBorderStyle, Value); }

void TGauge::SetForeColor(toolkit::TColor Value) { Assign(FForeColor, Value); }

void TGauge::SetBackColor(toolkit::TColor Value) { Assign(FBackColor, Value); }

namespace {

// The 64-bit parameters let callers pass a limit one beyond an end without overflow.
[[noreturn]] void Refuse(int64_t low, int64_t high) {
    throw EInvalidOperation("Value must be between " + std::to_string(low) + " and " + std::to_string(high));
}

}  // namespace

// The check comes before any change, so a refused value leaves the gauge as it was. To move a
// range from 0..100 to 200..300, set the maximum first, or 200 is refused.
void TGauge::SetMinValue(int32_t Value) {
    if (Value == FMinValue) return;
    if (Value > FMaxValue && !Loading) Refuse(-2147483647, int64_t{FMaxValue} - 1);
    FMinValue = Value;
    if (FCurValue < Value) FCurValue = Value;
    Changed();
}

// Mirrors SetMinValue: to move a range below its present minimum, lower the minimum first. A
// maximum equal to the minimum is accepted and shows 0 percent.
void TGauge::SetMaxValue(int32_t Value) {
    if (Value == FMaxValue) return;
    if (Value < FMinValue && !Loading) Refuse(int64_t{FMinValue} + 1, 2147483647);
    FMaxValue = Value;
    if (FCurValue > Value) FCurValue = Value;
    Changed();
}

void TGauge::SetProgress(int32_t Value) {
    // Taken before the value changes, for the comparison below. In a range of 0 to 1000, going
    // from 101 to 109 stays at 10 percent: the value is stored but nothing is repainted.
    const int32_t TempPercent = GetPercentDone();
    if (Value < FMinValue) Value = FMinValue;
    else if (Value > FMaxValue) Value = FMaxValue;
    if (FCurValue == Value) return;
    FCurValue = Value;
    if (TempPercent != GetPercentDone()) Changed();
}

void TGauge::AddProgress(int32_t Value) {
    // The sum is formed in 64 bits and cut to 32, so a large step ends at the range's end instead
    // of wrapping round.
    SetProgress(static_cast<int32_t>(std::clamp<int64_t>(int64_t{FCurValue} + Value, INT32_MIN, INT32_MAX)));
}

// Blackness ignores the source, so copying the canvas onto itself fills it with black. The copy
// mode is put back for the drawing that follows.
void TGauge::PaintBackground(TCanvas& AnImage) const {
    AnImage.CopyMode = TCopyMode::cmBlackness;
    AnImage.CopyRect({0, 0, AnImage.Width(), AnImage.Height()}, AnImage, {0, 0, AnImage.Width(), AnImage.Height()});
    AnImage.CopyMode = TCopyMode::cmSrcCopy;
}

void TGauge::Compose(TCanvas& TheImage) const {
    PaintBackground(TheImage);
    TRect PaintRect{0, 0, width(), height()};
    // The pixel left free on each side stays black and forms the border.
    if (FBorderStyle == TBorderStyle::bsSingle) PaintRect = {1, 1, width() - 1, height() - 1};

    TBltBitmap OverlayImage;
    OverlayImage.MakeLike(TheImage);
    PaintBackground(OverlayImage);
    switch (FKind) {
    case TGaugeKind::gkText: PaintAsNothing(OverlayImage, PaintRect); break;
    case TGaugeKind::gkHorizontalBar:
    case TGaugeKind::gkVerticalBar: PaintAsBar(OverlayImage, PaintRect); break;
    case TGaugeKind::gkPie: PaintAsPie(OverlayImage, PaintRect); break;
    case TGaugeKind::gkNeedle: PaintAsNeedle(OverlayImage, PaintRect); break;
    }
    // Exclusive or with the black base leaves the overlay's colours unchanged.
    TheImage.CopyMode = TCopyMode::cmSrcInvert;
    TheImage.Draw(0, 0, OverlayImage);
    TheImage.CopyMode = TCopyMode::cmSrcCopy;
    // Comes last, because the text inverts whatever is already drawn.
    if (FShowText) PaintAsText(TheImage, PaintRect);
}

QImage TGauge::Picture() const {
    TCanvas TheImage(width(), height());
    Compose(TheImage);
    return TheImage.Image();
}

void TGauge::paintEvent(QPaintEvent* /*event*/) {
    QPainter(this).drawImage(0, 0, Picture());  // the picture in one copy
}

void TGauge::PaintAsNothing(TCanvas& AnImage, const TRect& PaintRect) const {
    AnImage.Brush.Color = FBackColor;
    AnImage.FillRect(PaintRect);
}

void TGauge::PaintAsBar(TCanvas& AnImage, const TRect& PaintRect) const {
    const int W = PaintRect.Right - PaintRect.Left + 1;
    const int H = PaintRect.Bottom - PaintRect.Top + 1;
    AnImage.Brush.Color = FBackColor;
    AnImage.FillRect(PaintRect);
    AnImage.Pen.Color = FForeColor;
    AnImage.Pen.Width = 1;
    AnImage.Brush.Color = FForeColor;
    if (FKind == TGaugeKind::gkHorizontalBar) {
        // The fill serves as the right edge. In a bordered gauge 100 wide, W is 99, so 50 percent
        // puts that edge at 49.
        int FillSize = SolveForX(GetPercentDone(), W);
        if (FillSize > W) FillSize = W;
        if (FillSize > 0) AnImage.Rectangle(PaintRect.Left, PaintRect.Top, FillSize, H);
    } else {
        int FillSize = SolveForX(GetPercentDone(), H);
        // The bar grows upward from H. With H = 99, a full bar is held to 98, so its top is at 1,
        // just inside the border.
        if (FillSize >= H) FillSize = H - 1;
        AnImage.Rectangle(PaintRect.Left, H - FillSize, W, H);
    }
}

void TGauge::PaintAsPie(TCanvas& AnImage, const TRect& PaintRect) const {
    int W = PaintRect.Right - PaintRect.Left, H = PaintRect.Bottom - PaintRect.Top;
    // The shapes take right and bottom edges, not sizes. With a border at 100 wide, 99 - 1 + 1
    // gives 99, the right edge of PaintRect.
    if (FBorderStyle == TBorderStyle::bsSingle) ++W, ++H;
    AnImage.Brush.Color = Color;
    AnImage.FillRect(PaintRect);
    AnImage.Brush.Color = FBackColor;
    AnImage.Pen.Color = FForeColor;
    AnImage.Pen.Width = 1;
    AnImage.Ellipse(PaintRect.Left, PaintRect.Top, W, H);
    if (GetPercentDone() <= 0) return;
    AnImage.Brush.Color = FForeColor;
    const int MiddleX = W / 2, MiddleY = H / 2;
    // The sector runs clockwise from the top: 25 percent gives an angle of pi, a point at the far
    // right at half height, and 50 percent a point at the bottom.
    const double Angle = std::numbers::pi * (GetPercentDone() / 50.0 + 0.5);
    AnImage.Pie(PaintRect.Left, PaintRect.Top, W, H,
                static_cast<int>(toolkit::Nearest(MiddleX * (1 - std::cos(Angle)))),
                static_cast<int>(toolkit::Nearest(MiddleY * (1 - std::sin(Angle)))), MiddleX, 0);
}

void TGauge::PaintAsNeedle(TCanvas& AnImage, const TRect& PaintRect) const {
    const int X = PaintRect.Left, Y = PaintRect.Top;
    int W = PaintRect.Right - PaintRect.Left, H = PaintRect.Bottom - PaintRect.Top;
    if (FBorderStyle == TBorderStyle::bsSingle) ++W, ++H;
    const int B = PaintRect.Bottom;
    AnImage.Brush.Color = Color;
    AnImage.FillRect(PaintRect);
    AnImage.Brush.Color = FBackColor;
    AnImage.Pen.Color = FForeColor;
    AnImage.Pen.Width = 1;
    // The ellipse is almost twice as high as the area, so its upper half fills it as the half
    // dial.
    AnImage.Pie(X, Y, W, 2 * H - 1, X + W, B - 1, X, B - 1);
    AnImage.MoveTo(X, B);
    AnImage.LineTo(X + W, B);
    if (GetPercentDone() <= 0) return;
    AnImage.Pen.Color = FForeColor;
    const int MiddleX = AnImage.Width() / 2;
    // The needle swings from left to right: 50 percent is half of pi and points straight up. At 0
    // percent the return above leaves it out.
    const double Angle = std::numbers::pi * GetPercentDone() / 100.0;
    AnImage.MoveTo(MiddleX, B - 1);
    AnImage.LineTo(static_cast<int>(toolkit::Nearest(MiddleX * (1 - std::cos(Angle)))),
                   static_cast<int>(toolkit::Nearest((B - 1) * (1 - std::sin(Angle)))));
}

void TGauge::PaintAsText(TCanvas& AnImage, const TRect& PaintRect) const {
    TBltBitmap OverRect;
    OverRect.MakeLike(AnImage);
    PaintBackground(OverRect);
    const QString S = QString::number(GetPercentDone()) + "%";
    // A clear brush keeps the text's background from being filled.
    OverRect.Brush.Style = toolkit::TBrushStyle::bsClear;
    OverRect.Font = Font;
    // White inverts the picture under the exclusive or and black leaves it, so the digits stay
    // readable across the bar's edge. Font's own colour has no effect.
    OverRect.Font.Color = toolkit::clWhite;
    // Measured after the font is set, since the width depends on it: a text 21 wide in 99 starts
    // at 39.
    const int X = (PaintRect.Right - PaintRect.Left + 1 - OverRect.TextWidth(S)) / 2;
    const int Y = (PaintRect.Bottom - PaintRect.Top + 1 - OverRect.TextHeight(S)) / 2;
    OverRect.TextRect(PaintRect, X, Y, S);
    AnImage.CopyMode = TCopyMode::cmSrcInvert;
    AnImage.Draw(0, 0, OverRect);
    AnImage.CopyMode = TCopyMode::cmSrcCopy;
}

}  // namespace gauges
