// The size --size (options.h) asks of an analysis picture (plot, control).
#pragma once

#include "tools/batches/options.h"

namespace batches {

struct TPixels {
    int width = 1200, height = 600;
};

// --size, else the default; throws TUsageError for a malformed one or one
// outside 300x200 to 10000x10000.
TPixels SizeOf(const Args& args);

}  // namespace batches
