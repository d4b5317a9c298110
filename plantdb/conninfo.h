// Where the database's connection settings come from: never the command
// line, so that no password shows in the process list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plantdb {

inline constexpr char kConnInfoVariable[] = "KORDAVO_COLLECT_CONNINFO";

// The libpq connection string in FILE (its lines joined, comments "#..."
// left out) when given, else in KORDAVO_COLLECT_CONNINFO, else empty: libpq
// then takes the PG* variables (PGHOST, PGPORT, PGDATABASE, PGUSER,
// PGPASSFILE...). Throws std::runtime_error for a file that cannot be read.
std::string ConnInfo(const std::optional<std::filesystem::path>& file);

}  // namespace plantdb
