#include "tools/batches/database.h"

#include "plantdb/conninfo.h"
#include "plantdb/pgstore.h"
#include "tools/batches/capability.h"
#include "tools/batches/listing.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace batches {

namespace {

// The database --database names: its connection string in that file, or
// with an empty value in the environment. Throws plantdb::TPgError, or
// TFault for a connection file that cannot be read.
std::unique_ptr<plantdb::TPgStore> OpenDatabase(const Args& args) {
    const std::string file = args.Value(kDatabaseOption.name).value_or("");
    std::string conninfo;
    try {
        conninfo = plantdb::ConnInfo(file.empty() ? std::nullopt : std::optional<std::filesystem::path>(file));
    } catch (const std::runtime_error& e) {
        throw TFault(e.what());
    }
    auto store = std::make_unique<plantdb::TPgStore>(conninfo);
    store->CheckSchema();
    return store;
}

int RunListOnDatabase(const Args& args, std::ostream& out, std::ostream& err) {
    return Guarded(err, [&] {
        const Format format = FormatOf(args);
        const archive::TFilter filter = FilterOf(args);
        std::vector<archive::TBatchRecord> records;
        std::vector<std::string> clients;
        for (plantdb::TClientRecord& r : OpenDatabase(args)->List(filter)) {
            records.push_back(std::move(r.record));
            clients.push_back(std::move(r.client));
        }
        WriteList(records, &clients, format, out);
        return kDone;
    });
}

int RunStatsOnDatabase(const Args& args, std::ostream& out, std::ostream& err) {
    return Guarded(err, [&] {
        const Format format = FormatOf(args);
        const TGrouping grouping = GroupingOf(args);
        const archive::TFilter filter = FilterOf(args);
        if (args.Flag(kCapabilityOption.name))
            throw TUsageError("--capability reads one instrument's archive, not with --database");
        WriteStats(OpenDatabase(args)->Stats(filter, grouping.by), grouping, format, out);
        return kDone;
    });
}

}  // namespace

const TCommand kListOnDatabase = Runnable(kList, RunListOnDatabase);
const TCommand kStatsOnDatabase = Runnable(kStats, RunStatsOnDatabase);

}  // namespace batches
