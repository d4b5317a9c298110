#include "dial/dial.h"

#include "toolkit/core/rounding.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace dial {

using toolkit::Nearest;
using toolkit::TCanvas;
using toolkit::TPenMode;

double OLDUHEL = 0.0;

namespace {

// The canvas whose last drawing was RUKA's needle at OLDUHEL, if any. Drawn
// again at the same angle, that needle gives back the very same pixels (the
// caption and the hub too), so RUKA then draws nothing. After STUPNICE it is
// none: the scale drew the caption in its first face.
const TCanvas* settledOn = nullptr;

// A pixel coordinate of a point on the dial; the values are small.
int At(double offset) { return static_cast<int>(Nearest(offset)); }

// The needle at angle U, from its tail behind the centre to its tip.
void Needle(TCanvas& Canvas, double U) {
    int X = At(std::cos(U + std::numbers::pi + ZAKLADNA) * NRADIUS);
    int Y = At(std::sin(U + std::numbers::pi + ZAKLADNA) * NRADIUS);
    Canvas.MoveTo(CX + X, CY + Y);
    X = At(std::cos(U + ZAKLADNA) * RADIUS);
    Y = At(std::sin(U + ZAKLADNA) * RADIUS);
    Canvas.LineTo(CX + X, CY + Y);
}

}  // namespace

int32_t Divisions(int32_t ROZ) {
    int32_t S = ROZ;
    if (ROZ < 200) {
        while (S <= 20) S *= 10;
    } else {
        while (S > 200 && S % 5 == 0) S /= 5;
    }
    while (S < 50) S *= 5;
    return S;
}

QString LabelText(int32_t ROZ, double C, int& fontSize) {
    int decimals, width;
    if (ROZ >= 0 && ROZ <= 10) {
        decimals = 1, width = 1, fontSize = 8;
    } else if (ROZ >= 11 && ROZ <= 100) {
        decimals = 0, width = 2, fontSize = 8;
    } else if (ROZ >= 101 && ROZ <= 1000) {
        decimals = 0, width = 3, fontSize = 7;
    } else if (ROZ >= 1001 && ROZ <= 10000) {
        decimals = 0, width = 4, fontSize = 7;
    } else {
        fontSize = 0;
        return QString();
    }
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, C, std::chars_format::fixed, decimals);
    QString label = QString::fromLatin1(text, ec == std::errc() ? static_cast<int>(end - text) : 0);
    return label.rightJustified(width, ' ');
}

void KRESLI(TCanvas& Canvas, double U) {
    Canvas.Font.Size = 8;
    Canvas.Font.Bold = true;
    Canvas.TextOut(72, 100, "Consistency");
    Canvas.Ellipse(98, 88, 102, 92);
    Needle(Canvas, U);
}

void STUPNICE(toolkit::TImage& Image2, int32_t ROZ) {
    TCanvas& Canvas = Image2.Canvas;
    const int32_t S = Divisions(ROZ);
    settledOn = nullptr;

    Canvas.Pen.Mode = TPenMode::pmWhite;
    Canvas.Rectangle(0, 0, Image2.Width(), Image2.Height());
    Canvas.Pen.Mode = TPenMode::pmBlack;

    KRESLI(Canvas, OLDUHEL);

    const int64_t K = static_cast<int64_t>(ROZ) * 1000 / S;
    QString CS;
    double U = 0;
    int D = 0, X = 0, Y = 0;
    // One tick from the pen position outwards by D.
    auto CARKA = [&] {
        X = At(std::cos(U + ZAKLADNA) * (D + RADIUS)) + CX;
        Y = At(std::sin(U + ZAKLADNA) * (D + RADIUS)) + CY;
        Canvas.LineTo(X, Y);
    };

    for (int32_t I = 0; I <= S; ++I) {
        U = I * MAXIM / S;
        const double C = (static_cast<double>(ROZ) / S) * I;
        const int64_t CI = static_cast<int64_t>(Nearest(C * 100));
        Canvas.MoveTo(CX + At(std::cos(U + ZAKLADNA) * RADIUS), CY + At(std::sin(U + ZAKLADNA) * RADIUS));
        if (CI % K != 0) {
            D = 3;
            CARKA();
            continue;
        }
        D = 9;
        CARKA();
        X = At(std::cos(U + ZAKLADNA) * 88) + 94;
        Y = At(std::sin(U + ZAKLADNA) * 85) + 84;
        Canvas.Font.Name = "smallfont";
        int size = 0;
        const QString text = LabelText(ROZ, C, size);
        if (size != 0) {
            CS = text;
            Canvas.Font.Size = size;
        }
        Canvas.TextOut(X, Y, CS);
    }
}

void RUKA(toolkit::TImage& Image2, toolkit::TLabel& LabelKonz, int32_t ROZSAH, double UDAJ) {
    // Not a number: no needle angle and no text can show it, so the dial
    // keeps the last value it showed. Infinities are clamped below.
    if (std::isnan(UDAJ)) return;
    toolkit::TColor colour;
    if (UDAJ < 0) {
        if (UDAJ < -10) {
            UDAJ = -10;
            colour = toolkit::clPurple;
        } else {
            colour = toolkit::clRed;
        }
    } else if (UDAJ > ROZSAH * 1.1) {
        UDAJ = ROZSAH * 1.1;
        colour = toolkit::clLime;
    } else {
        colour = toolkit::clBlack;
    }
    LabelKonz.SetFontColor(colour);
    LabelKonz.SetNumber(static_cast<int64_t>(Nearest(UDAJ)));

    const double UHEL = UDAJ * MAXIM / ROZSAH;
    TCanvas& Canvas = Image2.Canvas;
    if (UHEL == OLDUHEL && settledOn == &Canvas) return;
    // The old needle erased by drawing it again in not-xor, then the caption,
    // hub and needle in black: the very pixels of KRESLI in not-xor and then
    // in black. Whatever pixels a not-xor caption and hub would change, the
    // black ones paint again, and with values that do not depend on what was
    // there (a text ignores the pen mode; the hub is painted in black).
    Canvas.Pen.Mode = TPenMode::pmNotXor;
    Needle(Canvas, OLDUHEL);
    OLDUHEL = UHEL;
    Canvas.Pen.Mode = TPenMode::pmBlack;
    KRESLI(Canvas, UHEL);
    settledOn = &Canvas;
}

}  // namespace dial
