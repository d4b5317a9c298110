// kordavo-batches-database: list, show and stats of kordavo-batches over the
// plant-wide database (--database), which kordavo-batches runs in its place
// once it has checked the command line (verbs.h), so that it loads the
// PostgreSQL client only then. Takes kordavo-batches's command line.
#include "tools/batches/database.h"
#include "tools/batches/verbs.h"

namespace {

constexpr batches::TRun kRuns[] = {
    {"list", batches::RunListOnDatabase}, {"show", batches::RunShowOnDatabase}, {"stats", batches::RunStatsOnDatabase}};

}  // namespace

int main(int argc, char** argv) { return batches::Dispatch(argc, argv, batches::Program::Database, kRuns); }
