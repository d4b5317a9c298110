// The picture commands, one file each, that kordavo-batches-pictures runs
// (verbs.h) on the archive or, with --database, the plant-wide database.
#pragma once

#include "tools/batches/database.h"
#include "tools/batches/listing.h"

namespace batches {

VerbBody Plot, Report, View, Control;

inline constexpr VerbRun* RunPlot = OnStore<Plot>;
inline constexpr VerbRun* RunReport = OnStore<Report>;
inline constexpr VerbRun* RunView = OnStore<View>;
inline constexpr VerbRun* RunControl = OnStore<Control>;

}  // namespace batches
