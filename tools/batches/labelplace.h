// Labels beside lines, placed so that they never overlap.
#pragma once

#include <vector>

namespace batches {

// The centres for labels of HEIGHT that want to sit at WANTED (any order)
// so that no two overlap: of two that would, the lower moves down; where
// that passes BOTTOM they move up in turn. All lie within TOP to BOTTOM
// where they fit there. Answers in WANTED's order.
std::vector<double> SpreadApart(const std::vector<double>& wanted, double height, double top, double bottom);

}  // namespace batches
