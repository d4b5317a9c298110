/*
 * Pairs each picture command with the function that runs it, by way of Runnable.
 */
#include "tools/batches/picturerun.h"

namespace batches {

const TCommand kPlotRun = Runnable(kPlot, RunPlot);
const TCommand kReportRun = Runnable(kReport, RunReport);
const TCommand kViewRun = Runnable(kView, RunView);
const TCommand kControlRun = Runnable(kControl, RunControl);

}  // namespace batches
