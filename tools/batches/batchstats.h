// The statistics of batches already read, in the form the store counts them
// (archive::TStore::Stats): for the window, whose list holds exactly the
// batches its filter shows, so that the year's stats cost no second query.
#pragma once

#include "archive/store.h"

#include <vector>

namespace batches {

archive::TGroupStats StatsOf(const std::vector<archive::TBatchRecord>& batches);

}  // namespace batches
