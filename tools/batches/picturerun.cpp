#include "tools/batches/picturerun.h"

namespace batches {

namespace {

constexpr TCommand Runnable(const TCommand& command, decltype(TCommand::run) run) {
    return {command.name, command.operands, command.summary, command.options, run};
}

}  // namespace

const TCommand kPlotRun = Runnable(kPlot, RunPlot);
const TCommand kReportRun = Runnable(kReport, RunReport);
const TCommand kViewRun = Runnable(kView, RunView);

}  // namespace batches
