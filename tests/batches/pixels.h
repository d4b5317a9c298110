// Pictures read back at computed coordinates.
#pragma once

#include "tools/batches/palette.h"

#include <QColor>
#include <QImage>

#include <cstdlib>

namespace batchtests {

inline QColor Of(batches::TRgb c) { return QColor(c.r, c.g, c.b); }

// Whether IMAGE has a pixel of COLOUR, give or take TOLERANCE (the sum of
// the channels' differences), a pixel up or down of (X, Y), or up to ALONG
// to either side (a dashed line's dashes).
inline bool Near(const QImage& image, double x, double y, QColor colour, int tolerance, int along = 0) {
    for (int dx = -along; dx <= along; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor got = image.pixelColor(int(x) + dx, int(y) + dy);
            if (std::abs(got.red() - colour.red()) + std::abs(got.green() - colour.green()) +
                    std::abs(got.blue() - colour.blue()) <=
                tolerance)
                return true;
        }
    }
    return false;
}

}  // namespace batchtests
