// kordavo-batches-pictures: the picture commands of kordavo-batches (plot,
// report, view, control), which runs this program in its place once it has
// checked the command line (verbs.h). Takes kordavo-batches's command line.
#include "tools/batches/pictures.h"
#include "tools/batches/verbs.h"

namespace {

constexpr batches::TRun kRuns[] = {{"plot", batches::RunPlot},
                                   {"report", batches::RunReport},
                                   {"view", batches::RunView},
                                   {"control", batches::RunControl}};

}  // namespace

int main(int argc, char** argv) { return batches::Dispatch(argc, argv, batches::Program::Pictures, kRuns); }
