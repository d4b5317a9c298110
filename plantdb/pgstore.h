// The plant-wide database: every mixer's batch records and results in
// PostgreSQL, each kept once under its identity. The schema is kept by a
// version number (table kordavo_schema) and migrated forward by the program.
// Batches in one table, keyed by (client, id), their curves in array
// columns of the same row; results in another, keyed by (client, batch,
// which); the messages that could not be stored as they are in a third,
// to be replayed once their cause is mended.
#pragma once

#include "archive/queries.h"
#include "archive/record.h"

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
inline constexpr int kPgSchemaVersion = 4;

// A failure of the database or of the link to it.
class TPgError : public std::runtime_error {
public:
    explicit TPgError(const std::string& what, std::string sqlState = {})
        : std::runtime_error(what), sqlState(std::move(sqlState)) {}
    std::string sqlState;  // PostgreSQL's code, empty when the link failed
    // The link or the server failed, whatever was sent: the link lost, the
    // server shutting down, out of room or memory, an I/O error, a
    // transaction rolled back by a conflict, a standby that takes no writes.
    // The same statement may succeed later.
    bool Unavailable() const;
    // The statement ran out of its time (statement or lock timeout, or a
    // cancel): the server may be busy, or the values themselves slow.
    bool TimedOut() const { return sqlState == "57014" || sqlState == "55P03"; }
};

// A message that could not be stored as it is: its topic, the client it
// names (empty when it names none that can be read), why, and its bytes.
struct TRejected {
    std::string client;
    std::string topic;
    std::string reason;
    std::string payload;
};

using archive::TClientRecord;

// A result as published the moment it was taken.
struct TClientResult {
    std::string client;
    int64_t batch = 0;
    archive::Which which = archive::T1;
    archive::TResult result;
    std::string time;  // ISO 8601 with the offset
};

class TPgStore final : public archive::TBatchSource {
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

    // Each in one transaction, committed on return; a result already there
    // changes nothing, nor does a batch record already there in the same or
    // a later revision (an earlier one is replaced, curve and all). Throws
    // TPgError, after which the next call connects again.
    //
    // Ids repeat when an instrument's archive starts again; the row of an
    // identity that holds another batch (of another start: a batch has the
    // same start in every revision) or another result (of another value,
    // seconds or time) stays as it is, and Save answers what it holds, so
    // that the caller keeps the message aside. Only then does it take a
    // second statement.
    std::optional<archive::TWallTime> Save(const TClientRecord& batch);
    std::optional<archive::TResult> Save(const TClientResult& result);

    // Keeps MESSAGE in the table rejected; its row's id.
    int64_t Reject(const TRejected& message);
    // Rejected row ID, or nothing.
    std::optional<TRejected> Rejected(int64_t id);
    // Removes rejected row ID.
    void ForgetRejected(int64_t id);

    // Reading, as every store of batches answers (archive/queries.h), over
    // every client's batches.
    bool NamesClients() const override { return true; }
    std::vector<TClientRecord> Batches(const archive::TFilter& filter) override;
    std::vector<archive::TGroupStats> Stats(const archive::TFilter& filter, archive::GroupBy by) override;
    std::optional<archive::TBatchRecord> Batch(const std::string& client, int64_t id) override;
    std::vector<std::string> ClientsOf(int64_t id) override;
    // The mark is the last time a batch was received or replaced, in
    // microseconds, found in the index of that time; the changes after it
    // are the rows received since, read again from a while before the mark
    // (kSettleUs): a save stamps its row as its transaction begins and
    // commits a moment later, so that a row stamped before the mark may
    // commit after the reader read it (a reader that looks again only once
    // the mark moved reads such a row with the next change).
    int64_t LastChange() override;
    std::vector<TClientRecord> BatchesChanged(const archive::TFilter& filter, int64_t afterChange) override;
    static constexpr int64_t kSettleUs = 10'000'000;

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
