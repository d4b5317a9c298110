// The plant-wide database: every mixer's batch records and results in
// PostgreSQL, each kept once under its identity. The schema is kept by a
// version number (table kordavo_schema) and migrated forward by the program.
// Batches in one table, keyed by (client, id), their curves in array
// columns of the same row; results in another, keyed by (client, batch,
// which).
#pragma once

#include "archive/record.h"
#include "archive/store.h"

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace plantdb {

// The schema version this build writes and reads.
inline constexpr int kPgSchemaVersion = 1;

// A failure of the database or of the link to it.
class TPgError : public std::runtime_error {
public:
    explicit TPgError(const std::string& what, std::string sqlState = {})
        : std::runtime_error(what), sqlState(std::move(sqlState)) {}
    std::string sqlState;  // PostgreSQL's code, empty when the link failed
    // The database refused the values themselves (a data exception or a
    // broken constraint): sending them again will not help.
    bool Refused() const { return sqlState.starts_with("22") || sqlState.starts_with("23"); }
};

// A batch record and the instrument it came from (the publisher's client id).
struct TClientRecord {
    std::string client;
    archive::TBatchRecord record;
};

// A result as published the moment it was taken.
struct TClientResult {
    std::string client;
    int64_t batch = 0;
    archive::Which which = archive::T1;
    archive::TResult result;
    std::string time;  // ISO 8601 with the offset
};

class TPgStore {
public:
    // Connects with the libpq connection string CONNINFO; throws TPgError.
    explicit TPgStore(const std::string& conninfo);
    ~TPgStore();
    TPgStore(const TPgStore&) = delete;
    TPgStore& operator=(const TPgStore&) = delete;

    // Makes the schema, or migrates an older one to kPgSchemaVersion; throws
    // TPgError for a newer one.
    void Migrate();
    // Checks the schema is the one this build reads; throws TPgError.
    void CheckSchema();

    // Each in one transaction, committed on return; a record already there
    // changes nothing. Throws TPgError, after which the next call connects
    // again.
    void Save(const TClientRecord& batch);
    void Save(const TClientResult& result);

    // The batches FILTER selects, of every client, by start, without their curves.
    std::vector<TClientRecord> List(const archive::TFilter& filter);
    // As archive::TStore::Stats, over every client's batches.
    std::vector<archive::TGroupStats> Stats(const archive::TFilter& filter, archive::GroupBy by);
    // One batch with its curve, or nothing.
    std::optional<archive::TBatchRecord> Batch(const std::string& client, int64_t id);

private:
    struct TResultSet;
    // SQL with PARAMS, all as text.
    TResultSet Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params);
    // The statement NAME, SQL prepared on the connection at its first use,
    // with PARAMS: those with a type in TYPES (PostgreSQL's number of it, 0:
    // none) in that type's binary form, the others as text.
    TResultSet ExecPrepared(const char* name, const std::string& sql,
                            const std::vector<std::optional<std::string>>& params, const std::vector<unsigned>& types);
    // RESULT, or its error thrown as TPgError.
    TResultSet Checked(pg_result* result);
    void Connect();
    pg_conn* conn_ = nullptr;
    std::set<std::string, std::less<>> prepared_;  // on this connection
    std::string conninfo_;
};

}  // namespace plantdb
