// The analysis pictures' colours stay apart for the colour-blind: each pair
// compared by CIE76 colour difference after the simulation of Machado,
// Oliveira and Fernandes (2009) at full severity, in linear RGB.
#include "tools/batches/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using batches::TRgb;
using Matrix = std::array<std::array<double, 3>, 3>;

constexpr Matrix kNone = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Each row sums to 1 but for rounding, here and in kProtanopia, so greys stay as they are and only
// hues shift.
constexpr Matrix kDeuteranopia = {
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kProtanopia = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};

// Undoes the sRGB encoding, from 0..255 to 0..1. For example, 10 gives 0.0392, on the straight
// part, and so about 0.0030; from 11 on the power applies.
double Linear(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// CIELAB (D65) of C as SEEN.
std::array<double, 3> Lab(TRgb c, const Matrix& seen) {
    const std::array<double, 3> in = {Linear(c.r), Linear(c.g), Linear(c.b)};
    std::array<double, 3> rgb{};
    // The matrices can leave the range: pure blue as kDeuteranopia sees it has a red of -0.228,
    // which becomes 0.
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(seen[i][0] * in[0] + seen[i][1] * in[1] + seen[i][2] * in[2], 0.0, 1.0);
    // x and z are divided by the white point; y needs no divisor, since its weights sum to 1.
    // White thus comes out near 1 in all three, which gives a lightness of 100 and almost no a or
    // b.
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    // The straight part meets the cube root at about 0.207. At t = 0 it gives 16/116, so black has
    // lightness 0.
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double DeltaE(TRgb a, TRgb b, const Matrix& seen) {
    const auto p = Lab(a, seen), q = Lab(b, seen);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

TEST(Palette, EveryPairStaysApartUnderColourBlindness) {
    std::vector<TRgb> colours(batches::kCurveColours.begin(), batches::kCurveColours.end());
    colours.push_back(batches::kBlack);  // the mean's
    // The smallest difference the pictures accept: the issue found 9 to 12
    // between the colours drawn before.
    constexpr double kApart = 15;
    for (const auto& [name, seen] :
         {std::pair("normal", kNone), std::pair("deuteranopia", kDeuteranopia), std::pair("protanopia", kProtanopia)}) {
        // Starting j after i takes each pair once and keeps a colour from being compared with
        // itself, where the difference is 0.
        for (size_t i = 0; i < colours.size(); ++i)
            for (size_t j = i + 1; j < colours.size(); ++j)
                EXPECT_GE(DeltaE(colours[i], colours[j], seen), kApart) << name << ": colours " << i << " and " << j;
    }
}

TEST(Palette, TheFirstTwentyFourCurvesEachOfTheirOwnStyle) {
    std::set<std::tuple<int, int, int, int>> styles;
    for (size_t n = 0; n < 24; ++n) {
        const batches::TCurveStyle s = batches::CurveStyle(n);
        // The set drops repeats, so its size reaches 24 only if no two curves share both colour
        // and line.
        styles.insert({s.colour.r, s.colour.g, s.colour.b, int(s.line)});
    }
    EXPECT_EQ(styles.size(), 24u);
    // Curve 24 begins the round again with a solid line; of the colour, only the red part is
    // compared with curve 0.
    const batches::TCurveStyle again = batches::CurveStyle(24);
    EXPECT_EQ(std::tuple(again.colour.r, again.line),
              std::tuple(batches::CurveStyle(0).colour.r, batches::LineStyle::Solid));
}

}  // namespace
