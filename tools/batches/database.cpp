#include "tools/batches/database.h"

#include "plantdb/conninfo.h"
#include "plantdb/pgstore.h"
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

}  // namespace

int RunListOnDatabase(const Args& args, std::ostream& out, std::ostream& /*err*/) {
    List(args, out, [&] { return OpenDatabase(args); });
    return kDone;
}

int RunStatsOnDatabase(const Args& args, std::ostream& out, std::ostream& /*err*/) {
    Stats(args, out, [&] { return OpenDatabase(args); });
    return kDone;
}

}  // namespace batches
