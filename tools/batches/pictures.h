// The picture commands, one file each, that kordavo-batches-pictures runs
// (verbs.h).
#pragma once

#include "tools/batches/verbs.h"

namespace batches {

VerbRun RunPlot, RunReport, RunView, RunControl;

}  // namespace batches
