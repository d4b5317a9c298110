// Where the database's connection settings come from: never the command
// line, so that no password shows in the process list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plantdb {

inline constexpr char kConnInfoVariable[] = "KORDAVO_COLLECT_CONNINFO";

struct TConnInfo {
    std::string text;
    // The file holds a password and others than its owner may read it: its
    // mode, for the warning.
    std::optional<unsigned> exposedMode;
};

// The libpq connection string in FILE (its lines joined, comments "#..."
// left out) when given, else in KORDAVO_COLLECT_CONNINFO, else empty: libpq
// then takes the PG* variables (PGHOST, PGPORT, PGDATABASE, PGUSER,
// PGPASSFILE...). Throws std::runtime_error, naming the file and the cause,
// for a file that cannot be read (a folder among them).
TConnInfo ReadConnInfo(const std::optional<std::filesystem::path>& file);
inline std::string ConnInfo(const std::optional<std::filesystem::path>& file) { return ReadConnInfo(file).text; }

}  // namespace plantdb
