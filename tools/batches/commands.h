// The commands kordavo-batches runs itself, one file each (verbs.h).
#pragma once

#include "tools/batches/listing.h"
#include "tools/batches/verbs.h"

namespace batches {

inline constexpr VerbRun* RunList = OnArchive<List>;
inline constexpr VerbRun* RunShow = OnArchive<Show>;
inline constexpr VerbRun* RunStats = OnArchive<Stats>;

}  // namespace batches
