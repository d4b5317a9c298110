// list and stats over every mixer's batches in the plant-wide database
// (--database), as kordavo-collect keeps them, that kordavo-batches-database
// runs (verbs.h).
#pragma once

#include "tools/batches/verbs.h"

namespace batches {

VerbRun RunListOnDatabase, RunStatsOnDatabase;

}  // namespace batches
