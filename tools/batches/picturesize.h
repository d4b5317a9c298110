// The analysis pictures' options: --size (plot, control), --as-chart (plot).
#pragma once

#include "tools/batches/options.h"

namespace batches {

inline constexpr TOption kSizeOption{"--size", "WxH",
                                     "with plot and control: the picture in pixels (default 1200x600)"};

inline constexpr TOption kAsChartOption{
    "--as-chart", "", "with plot: the picture as the instrument's chart draws it, not on true seconds"};

struct TPixels {
    int width = 1200, height = 600;
};

// --size, else the default; throws TUsageError for a malformed one or one
// outside 300x200 to 10000x10000.
TPixels SizeOf(const Args& args);

}  // namespace batches
