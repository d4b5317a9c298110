// The picture commands with what runs them: the pictures program's own
// (programs.h), and the tests'.
#pragma once

#include "tools/batches/commands.h"
#include "tools/batches/control.h"

namespace batches {

extern const TCommand kPlotRun;
extern const TCommand kReportRun;
extern const TCommand kViewRun;
extern const TCommand kControlRun;

}  // namespace batches
