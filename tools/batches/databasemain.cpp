// kordavo-batches-database: list and stats of kordavo-batches over the
// plant-wide database (--database), which kordavo-batches runs in its place
// once it has checked the command line (programs.h), so that it loads the
// PostgreSQL client only then. Takes kordavo-batches's command line.
#include "tools/batches/database.h"
#include "tools/batches/programs.h"

namespace {

const batches::TCommand* const kOnDatabase[] = {&batches::kListOnDatabase, &batches::kStatsOnDatabase};

}  // namespace

int main(int argc, char** argv) {
    return batches::RunBecome(argc, argv, kOnDatabase, batches::kDatabaseProgram, "list and stats with --database");
}
