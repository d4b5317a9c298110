// The analysis pictures' colours: Okabe and Ito's palette, whose colours
// stay apart for the colour-blind too, and line styles beyond its colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace batches {

struct TRgb {
    uint8_t r = 0, g = 0, b = 0;
};

inline constexpr TRgb kBlack{0, 0, 0};
inline constexpr TRgb kOrange{230, 159, 0};
inline constexpr TRgb kSkyBlue{86, 180, 233};
inline constexpr TRgb kBluishGreen{0, 158, 115};
inline constexpr TRgb kBlue{0, 114, 178};
inline constexpr TRgb kVermilion{213, 94, 0};
inline constexpr TRgb kReddishPurple{204, 121, 167};

// Curves in turn; the palette's yellow is left out, too pale on white.
inline constexpr std::array<TRgb, 6> kCurveColours = {kBlue,      kOrange,        kBluishGreen,
                                                      kVermilion, kReddishPurple, kSkyBlue};

enum class LineStyle { Solid, Dash, Dot, DashDot };

struct TCurveStyle {
    TRgb colour;
    LineStyle line = LineStyle::Solid;
};

// The Nth overlaid curve's: the colours in turn, then each again in the
// next line style, 24 curves before a style repeats.
constexpr TCurveStyle CurveStyle(size_t n) {
    return {kCurveColours[n % kCurveColours.size()], static_cast<LineStyle>(n / kCurveColours.size() % 4)};
}

}  // namespace batches
