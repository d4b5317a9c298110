// The commands on the plant-wide database (--database), every mixer's
// batches as kordavo-collect keeps them: the programs that run a command
// with --database (verbs.h) open the store through OpenStore.
#pragma once

#include "tools/batches/listing.h"
#include "tools/batches/verbs.h"

namespace batches {

// The store ARGS name: the plant-wide database with --database, its
// schema checked, else the archive (OpenArchive). Throws plantdb::TPgError,
// TFault for a connection file that cannot be read, or what OpenArchive
// throws.
std::unique_ptr<archive::TBatchSource> OpenStore(const Args& args, std::ostream& err);

template <VerbBody* Body>
int OnStore(const Args& args, std::ostream& out, std::ostream& err) {
    return Body(args, out, [&] { return OpenStore(args, err); });
}

// What kordavo-batches-database runs.
inline constexpr VerbRun* RunListOnDatabase = OnStore<List>;
inline constexpr VerbRun* RunShowOnDatabase = OnStore<Show>;
inline constexpr VerbRun* RunStatsOnDatabase = OnStore<Stats>;

}  // namespace batches
