// kordavo-batches: looks back at the batches the instrument kept in its
// archive. Opens the archive read-only and never writes to it.
#include "tools/batches/commands.h"
#include "tools/batches/verbs.h"

namespace {

constexpr batches::TRun kRuns[] = {
    {"list", batches::RunList}, {"show", batches::RunShow}, {"stats", batches::RunStats}};

}  // namespace

int main(int argc, char** argv) { return batches::Dispatch(argc, argv, batches::Program::Batches, kRuns); }
