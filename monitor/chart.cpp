/*
 * Paints the time chart: a plain white ground with grid and scales, the marks of control times,
 * thresholds and results, and the curve step by step. BatchChart and SliderChart start a new
 * picture and leave a solid pen at the origin; ChartStep then draws on from where the pen stands,
 * so the canvas pen is state shared between calls. The chart position is not changed here: the
 * caller resets it for a new picture and advances it before a step.
 */
#include "monitor/chart.h"

#include "kordavo_u/kordavo_u.h"

#include <QString>

#include <algorithm>

namespace monitor {

using toolkit::TPenStyle;

namespace {

// A pixel coordinate; far-off chart points are kept far off without
// overflowing (the canvas cuts long lines).
int Px(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); }

}  // namespace

void TChart::K_MOVETO(int64_t X, int64_t Y) { Canvas().MoveTo(Px(X + 15), Px(Image1.Height() - Y - 12)); }

void TChart::K_LINETO(int64_t X, int64_t Y) { Canvas().LineTo(Px(X + 15), Px(Image1.Height() - Y - 12)); }

// The white rectangle wipes the whole image, so the grid must come before the marks and the curve.
void TChart::K_GRID(bool BATCH) {
    toolkit::TCanvas& c = Canvas();
    const int W = Image1.Width(), H = Image1.Height();
    c.Brush.Color = toolkit::clWhite;
    c.Pen.Color = toolkit::clWhite;
    c.Rectangle(0, 0, W, H);

    c.Pen.Color = toolkit::clSilver;
    c.Pen.Width = 1;
    c.Pen.Style = TPenStyle::psDot;
    c.Font.Color = toolkit::clGray;
    c.Font.Size = 7;
    c.Font.Name = "Small Fonts";

    // Four pixels make a second, so a line every 60 pixels is labelled 0, 15, 30 and so on.
    for (int i = 0; i <= W / 60; ++i) {
        c.TextOut(60 * i + 10, H - 10, QString::number(15 * i));
        K_MOVETO(60 * i, -3);
        K_LINETO(60 * i, H);
    }
    if (BATCH) {
        for (int i = 0; i <= W / 4; ++i) {
            K_MOVETO(4 * i, 1);
            K_LINETO(4 * i, 2);
        }
    }
    // Labels run down from the top while lines run up from the origin: at height 300, i = 0 writes
    // 300 at the top and draws the line of value 0.
    for (int i = 0; i <= H / 50; ++i) {
        if (BATCH) c.Pen.Style = i == 0 ? TPenStyle::psSolid : TPenStyle::psDot;
        c.TextOut(1, 50 * i, QString::number((H / 50) * 50 - 50 * i));
        K_MOVETO(-3, 50 * i);
        K_LINETO(W, 50 * i);
    }
}

// Sets no pen style and so draws with the one it finds, which K_GRID leaves.
void TChart::K_TIMEMARK(int32_t SECONDS, toolkit::TColor COLOUR, bool BATCH) {
    toolkit::TCanvas& c = Canvas();
    const int H = Image1.Height();
    c.Pen.Color = COLOUR;
    c.Font.Color = COLOUR;
    // Widened before the multiplication, so that a large number of seconds cannot overflow: 60 s
    // gives X 240.
    const int64_t x = 4 * int64_t{SECONDS};
    if (BATCH) c.TextOut(Px(x + 10), H - 10, QString::number(SECONDS));
    else c.TextOut(Px(x + 20), H - 23, QString::number(SECONDS));
    K_MOVETO(x, -3);
    K_LINETO(x, H);
}

void TChart::K_LEVELMARK(int SK, int32_t L, bool BATCH) {
    toolkit::TCanvas& c = Canvas();
    const int W = Image1.Width(), H = Image1.Height();
    c.Pen.Color = toolkit::clRed;
    c.Pen.Style = TPenStyle::psDot;
    K_MOVETO(0, L);
    K_LINETO(W, L);
    c.Font.Color = toolkit::clRed;
    // The text's top lies 12 pixels above the threshold line, which K_MOVETO puts at H - L - 12.
    const int y = Px(int64_t{H} - L - 24);
    if (BATCH) c.TextOut(W - 20, y, "S" + QString::number(SK));
    else c.TextOut(W - 40, y, "S" + QString::number(SK) + "=" + QString::number(L));
}

void TChart::K_RESULTMARK(int32_t VALUE, uint32_t SECONDS, toolkit::TColor COLOUR, bool LINE) {
    toolkit::TCanvas& c = Canvas();
    const int H = Image1.Height();
    const int64_t x = 4 * int64_t{SECONDS};
    c.Font.Color = COLOUR;
    if (LINE) {
        c.Pen.Color = COLOUR;
        c.Pen.Style = TPenStyle::psDot;
        K_MOVETO(x, -3);
        K_LINETO(x, H);
    }
    c.TextOut(Px(x + 20), Px(int64_t{H} - VALUE - 30), QString::number(VALUE) + "/" + QString::number(SECONDS));
    // The vertical line took the pen away from the curve; it goes back to the curve's last point,
    // solid, or the next step would start from the mark.
    if (LINE) {
        K_MOVETO(Position(), VALUE);
        c.Pen.Style = TPenStyle::psSolid;
    }
}

void TChart::BatchChart(int SK, int32_t level, int32_t time1, int32_t time2) {
    K_GRID(true);
    K_TIMEMARK(time1, toolkit::clRed, true);
    K_TIMEMARK(time2, toolkit::clBlue, true);
    K_LEVELMARK(SK, level, true);
    Canvas().Pen.Style = TPenStyle::psSolid;
    K_MOVETO(0, 0);
}

void TChart::SliderChart(int SK, int32_t position) {
    K_GRID(false);
    if (SK >= 1 && SK <= 5) K_LEVELMARK(SK, kordavo_u::SKONZ[SK], false);
    else K_TIMEMARK(position, SK == 6 ? toolkit::clRed : toolkit::clBlue, false);
    Canvas().Pen.Style = TPenStyle::psSolid;
    K_MOVETO(0, 0);
}

void TChart::ChartStep(int32_t KONZISTENCE, uint32_t MIXTIME, bool t1Due, bool t3Due) {
    // Set at every step, since K_RESULTMARK with a line leaves its own colour in the pen.
    Canvas().Pen.Color = toolkit::clBlack;
    K_LINETO(Position(), KONZISTENCE);
    if (t1Due) K_RESULTMARK(KONZISTENCE, MIXTIME, toolkit::clRed, false);
    if (t3Due) K_RESULTMARK(KONZISTENCE, MIXTIME, toolkit::clBlue, false);
    K_MOVETO(Position(), KONZISTENCE);
}

}  // namespace monitor
