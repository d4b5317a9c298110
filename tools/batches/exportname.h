// The file name the window's export suggests: what was exported, from which
// filter, and when.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace batches {

// "batches-2026-12-16" (the local date of NOWUTCMS), then each of FILTER's
// texts that is not empty after its name ("-recipe-C25_30-since-7d"), and
// EXTENSION (".csv"). A character a file name may not hold on the plant's
// systems (/ \ : * ? " < > | and blanks, control characters) becomes '_'.
std::string ExportName(const std::vector<std::pair<std::string_view, std::string>>& filter, int64_t nowUtcMs,
                       std::string_view extension);

}  // namespace batches
