// The commands kordavo-batches runs itself, one file each (verbs.h).
#pragma once

#include "tools/batches/verbs.h"

namespace batches {

VerbRun RunList, RunShow, RunStats;

}  // namespace batches
