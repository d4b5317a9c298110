#include "tools/batches/labelplace.h"

#include <algorithm>
#include <numeric>

namespace batches {

std::vector<double> SpreadApart(const std::vector<double>& wanted, double height, double top, double bottom) {
    std::vector<size_t> order(wanted.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    std::vector<double> at(wanted.size());
    // Downwards from the top, each at least a label below the one above;
    // then upwards from the bottom, each at least a label above the one
    // below, so that the last stays inside.
    double floor = top + height / 2;
    for (size_t i : order) floor = at[i] = std::max(wanted[i], floor), floor += height;
    double ceiling = bottom - height / 2;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        ceiling = at[*it] = std::min(at[*it], ceiling), ceiling -= height;
    return at;
}

}  // namespace batches
