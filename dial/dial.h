// The analogue dial: a 315° scale with ticks and numbers, a needle from the
// centre, the caption "Consistency" and the value as a number in a label
// over the image.
#pragma once

#include "toolkit/tcanvas.h"
#include "toolkit/timage.h"
#include "toolkit/tlabel.h"

#include <QString>

#include <cstdint>

namespace dial {

inline constexpr int RADIUS = 70;                           // the needle's tip, the ticks' inner end
inline constexpr int NRADIUS = 10;                          // the needle's tail behind the centre
inline constexpr double ZAKLADNA = 1.96349540849362077404;  // screen angle of the value 0 (5π/8)
inline constexpr double MAXIM = 5.49778714378213816723;     // angle of the full range (7π/4)
inline constexpr int CX = 100;
inline constexpr int CY = 90;

// The angle at which the needle stands on the image (0 at the scale's start).
extern double OLDUHEL;

// The number of scale divisions for the range ROZ (1 or more).
int32_t Divisions(int32_t ROZ);

// The most divisions a scale is drawn with: one per hundredth of a degree of
// the 315° scale. Ticks that close stand far less than a pixel apart; every
// range up to 10000 needs fewer.
inline constexpr int32_t kMaxDivisions = 31500;

// The number label of the value C on the scale of the range ROZ ("" outside
// 0..10000), and its font size (0: unchanged).
QString LabelText(int32_t ROZ, double C, int& fontSize);

// Caption, hub and the needle at angle U, in the canvas's pen mode.
void KRESLI(toolkit::TCanvas& Canvas, double U);

// The whole dial for the range ROZ (1 or more, at most kMaxDivisions
// divisions), the needle at OLDUHEL.
void STUPNICE(toolkit::TImage& Image2, int32_t ROZ);

// Moves the needle to the value UDAJ on the scale of ROZSAH (1 or more) and
// shows the value in LABELKONZ in the colour of its range.
void RUKA(toolkit::TImage& Image2, toolkit::TLabel& LabelKonz, int32_t ROZSAH, double UDAJ);

}  // namespace dial
