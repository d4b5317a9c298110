// list and stats over every mixer's batches in the plant-wide database
// (--database), as kordavo-collect keeps them: the commands that
// kordavo-batches-database runs (programs.h), and the tests'.
#pragma once

#include "tools/batches/commands.h"

namespace batches {

extern const TCommand kListOnDatabase;
extern const TCommand kStatsOnDatabase;

}  // namespace batches
