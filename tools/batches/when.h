// WHEN, as the engineer writes it after --since and --until.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace batches {

// The instant WHEN names, in UTC milliseconds, in the time zone of this
// process: a date "YYYY-MM-DD" (its local midnight), a date and time
// "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]" (local), a time of the
// local day of NOWUTCMS "HH:MM[:SS]", "today" and "yesterday" (local
// midnight), or a duration back from NOWUTCMS: "<N>m"
// minutes, "<N>h" hours, "<N>d" days of 24 hours. Nothing for any other text.
std::optional<int64_t> ParseWhen(std::string_view when, int64_t nowUtcMs);

// The minutes after midnight of "HH:MM"; nothing for any other text.
std::optional<int> MinutesOfDay(std::string_view text);

}  // namespace batches
