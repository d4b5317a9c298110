// The picture commands with what runs them: the pictures program's own
// (programs.h), and the tests'.
#pragma once

#include "tools/batches/commands.h"

namespace batches {

extern const TCommand kPlotRun;
extern const TCommand kReportRun;
extern const TCommand kViewRun;

}  // namespace batches
