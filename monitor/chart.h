// The time chart on Image1: chart coordinates with X to the right and Y up
// from the origin at pixel (15, height - 12), the grid, the control-time
// and threshold marks, the result marks and the consistency curve.
//
// The chart position, the X of the curve's last point, is the Tag of Timer1;
// the chart alone writes it (ResetPosition, AdvancePosition).
#pragma once

#include "toolkit/tcanvas.h"
#include "toolkit/timage.h"
#include "toolkit/ttimer.h"

#include <cstdint>

namespace monitor {

class TChart {
public:
    TChart(toolkit::TImage& Image1, toolkit::TTimer& Timer1) : Image1(Image1), Timer1(Timer1) {}

    void K_MOVETO(int64_t X, int64_t Y);
    void K_LINETO(int64_t X, int64_t Y);
    void K_GRID(bool BATCH);
    void K_TIMEMARK(int32_t SECONDS, toolkit::TColor COLOUR, bool BATCH);
    // The threshold line of class SK (1 to 5) at level L.
    void K_LEVELMARK(int SK, int32_t L, bool BATCH);
    void K_RESULTMARK(int32_t VALUE, uint32_t SECONDS, toolkit::TColor COLOUR, bool LINE);

    // At a batch start of class SK: cleared, grid with ticks, both control
    // times, the class's threshold line at LEVEL (the window's is SKONZ[SK];
    // a stored batch's, the level it ran with), the pen at the origin.
    void BatchChart(int SK, int32_t level, int32_t time1, int32_t time2);
    // After the slider with tag SK moved to position: cleared, grid, that
    // slider's mark only (a threshold at its level in SKONZ), the pen at the
    // origin.
    void SliderChart(int SK, int32_t position);
    // One step of the curve to (chart position, KONZISTENCE), with the marks
    // of the results due at it.
    void ChartStep(int32_t KONZISTENCE, uint32_t MIXTIME, bool t1Due, bool t3Due);

    int32_t Position() const { return Timer1.Tag; }
    // Back to the chart's left edge.
    void ResetPosition() { Timer1.Tag = 0; }
    // One step to the right.
    void AdvancePosition() { ++Timer1.Tag; }
    int Width() const { return Image1.Width(); }

private:
    toolkit::TImage& Image1;
    toolkit::TTimer& Timer1;  // its Tag is the chart position

    toolkit::TCanvas& Canvas() { return Image1.Canvas; }
};

}  // namespace monitor
