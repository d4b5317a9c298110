// The wall clock, for what is stamped with the time of day: records, ids
// that no earlier run gave, published messages.
#pragma once

#include <cstdint>

namespace toolkit {

// Now, in milliseconds since 1970-01-01 00:00 UTC.
int64_t UtcMsNow();

}  // namespace toolkit
