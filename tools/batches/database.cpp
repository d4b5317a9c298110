#include "tools/batches/database.h"

#include "plantdb/conninfo.h"
#include "plantdb/pgstore.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace batches {

namespace {

// The database --database names: its connection string in that file, or
// with an empty value in the environment.
std::unique_ptr<plantdb::TPgStore> OpenDatabase(const Args& args) {
    const std::string file = args.Value(kDatabaseOption.name).value_or("");
    std::string conninfo;
    try {
        conninfo = plantdb::ConnInfo(file.empty() ? std::nullopt : std::optional<std::filesystem::path>(file));
    } catch (const std::runtime_error& e) {
        // Only a failure to get the connection string becomes a TFault. Connecting and the schema
        // check stand outside the try, so their own exceptions pass on unchanged.
        throw TFault(e.what());
    }
    auto store = std::make_unique<plantdb::TPgStore>(conninfo);
    store->CheckSchema();
    return store;
}

}  // namespace

std::unique_ptr<archive::TBatchSource> OpenStore(const Args& args, std::ostream& err) {
    if (args.Value(kDatabaseOption.name)) return OpenDatabase(args);
    return OpenArchive(args, err);
}

}  // namespace batches
