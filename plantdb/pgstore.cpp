/*
 * Keeps batches, single results and rejected messages in PostgreSQL through libpq, and reads them
 * back filtered, by change or summed up in groups. Every statement goes through Exec or
 * ExecPrepared, which connect again when the connection is known to be lost, and through Checked,
 * which turns a failure into a TPgError. Saving can be repeated: the primary keys and the revision
 * decide whether a record is new, and a clash with something else is told to the caller by the
 * return value. The order of the column lists ties the saving to the reading, which goes by column
 * number. The schema must be in place, by Migrate or tested by CheckSchema, before the tables are
 * used.
 */
#include "plantdb/pgstore.h"

#include "archive/periods.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include <libpq-fe.h>

namespace plantdb {

namespace {

// The schema, one step per version: step N takes a database of version N
// to version N + 1. A new version appends a step; none is ever changed.
constexpr std::array<const char*, kPgSchemaVersion> kMigrations = {
    R"sql(
    CREATE TABLE batches (
        client TEXT NOT NULL, id BIGINT NOT NULL,
        start_ms BIGINT NOT NULL, start_offset INTEGER NOT NULL,
        end_ms BIGINT, end_offset INTEGER,
        class INTEGER NOT NULL, codes TEXT NOT NULL,
        order_code TEXT NOT NULL, recipe TEXT NOT NULL, state TEXT NOT NULL, volume TEXT NOT NULL,
        level INTEGER NOT NULL, time1 INTEGER NOT NULL, time2 INTEGER NOT NULL, range INTEGER NOT NULL,
        t1 TEXT, t1_value INTEGER, t1_seconds BIGINT, t1_taken BOOLEAN,
        t2 TEXT, t2_value INTEGER, t2_seconds BIGINT, t2_taken BOOLEAN,
        t3 TEXT, t3_value INTEGER, t3_seconds BIGINT, t3_taken BOOLEAN,
        outcome TEXT NOT NULL,
        step_ms BIGINT[] COMPRESSION lz4 NOT NULL, step_displayed INTEGER[] COMPRESSION lz4 NOT NULL,
        tick_ms BIGINT[] COMPRESSION lz4 NOT NULL, tick_plant REAL[] COMPRESSION lz4 NOT NULL,
        received TIMESTAMPTZ NOT NULL DEFAULT now(),
        PRIMARY KEY (client, id));
    CREATE INDEX batches_start ON batches(start_ms);
    CREATE INDEX batches_recipe ON batches(recipe, start_ms);
    CREATE INDEX batches_order ON batches(order_code, start_ms);
    CREATE TABLE results (
        client TEXT NOT NULL, batch BIGINT NOT NULL,
        which TEXT NOT NULL CHECK (which IN ('T1', 'T2', 'T3')),
        text TEXT NOT NULL, value INTEGER NOT NULL, seconds BIGINT NOT NULL, taken BOOLEAN NOT NULL,
        time TIMESTAMPTZ NOT NULL,
        received TIMESTAMPTZ NOT NULL DEFAULT now(),
        PRIMARY KEY (client, batch, which));
    CREATE INDEX results_time ON results(time);
    )sql",
    // The payload as its bytes: it may be anything, not even text.
    R"sql(
    CREATE TABLE rejected (
        id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
        client TEXT, topic TEXT NOT NULL,
        received TIMESTAMPTZ NOT NULL DEFAULT now(),
        reason TEXT NOT NULL, payload BYTEA NOT NULL);
    )sql",
    // A batch's record may come again, later revisions replacing earlier
    // ones; the rows there are each batch's first revision.
    R"sql(
    ALTER TABLE batches ADD COLUMN revision INTEGER NOT NULL DEFAULT 1,
                        ADD COLUMN chart_full BOOLEAN NOT NULL DEFAULT false;
    )sql",
    // A batch named by its id alone (the clients that have it), and a
    // reader following the batches that came or changed, each by an index.
    R"sql(
    CREATE INDEX batches_id ON batches(id);
    CREATE INDEX batches_received ON batches(received);
    )sql",
};

// The order here is a contract: Save fills its parameters in it and ReadRow reads by position.
// SaveBatchSql splits the list at each comma and space, so that separator must stay exact.
constexpr char kColumns[] =
    "client, id, start_ms, start_offset, end_ms, end_offset, class, codes, order_code, recipe, state, volume, "
    "level, time1, time2, range, t1, t1_value, t1_seconds, t1_taken, t2, t2_value, t2_seconds, t2_taken, "
    "t3, t3_value, t3_seconds, t3_taken, outcome, revision, chart_full";
// The names in kColumns; Batch finds the first curve column at this index, the columns counting
// from 0.
constexpr int kColumnCount = 31;
// These follow kColumns in both the insert and the select. Save sends its last four parameters in
// binary form, so the curves must stay last.
constexpr char kCurveColumns[] = "step_ms, step_displayed, tick_ms, tick_plant";

using Params = std::vector<std::optional<std::string>>;

std::string Text(int64_t value) { return std::to_string(value); }

// The element types of the curve columns, as PostgreSQL numbers them.
constexpr Oid kBytea = 17, kInt8 = 20, kInt4 = 23, kFloat4 = 700;
constexpr Oid kInt8Array = 1016, kInt4Array = 1007, kFloat4Array = 1021;

// Writes the lowest Bytes bytes of VALUE and returns the place after them, so that calls chain:
// PutBigEndian<4>(at, 20) writes 0, 0, 0, 20.
template <size_t Bytes>
char* PutBigEndian(char* at, uint64_t value) {
    for (size_t i = 0; i < Bytes; ++i) at[i] = char(value >> (8 * (Bytes - 1 - i)));
    return at + Bytes;
}

// Each point's FIELD as PostgreSQL's binary form of a one-dimensional
// array of ELEMENT: the number of dimensions (none when empty), no nulls,
// the element type, the length and lower bound 1, then each element as its
// length and its bytes, all most significant byte first. The backend takes
// it as it is, with no text to read.
template <typename Element, typename Point, typename Value>
std::string ArrayBinary(const std::vector<Point>& points, Value Point::*field, Oid element) {
    // The header is three 4-byte numbers when empty and five otherwise. Two BIGINT elements take
    // 20 + 2 * (4 + 8) = 44 bytes; the writes below must fill exactly this size.
    std::string out((points.empty() ? 12 : 20) + points.size() * (4 + sizeof(Element)), '\0');
    char* at = PutBigEndian<4>(out.data(), points.empty() ? 0 : 1);
    at = PutBigEndian<4>(at, 0);
    at = PutBigEndian<4>(at, element);
    if (!points.empty()) {
        at = PutBigEndian<4>(at, points.size());
        at = PutBigEndian<4>(at, 1);
    }
    for (const Point& p : points) {
        at = PutBigEndian<4>(at, sizeof(Element));
        // A float goes by its bit pattern, which fits 4-byte elements alone. A negative integer is
        // widened with its sign and its low bytes are taken, so -1 as INTEGER becomes four bytes
        // of 255.
        if constexpr (std::is_floating_point_v<Element>)
            at = PutBigEndian<sizeof(Element)>(at, std::bit_cast<uint32_t>(Element(p.*field)));
        else at = PutBigEndian<sizeof(Element)>(at, uint64_t(Element(p.*field)));
    }
    return out;
}

// The numbers of an array literal as PostgreSQL writes one.
template <typename Number>
std::vector<Number> ArrayNumbers(std::string_view text) {
    // "{1,2,3}" loses its brace, then gives up a number and a comma at a time until the closing
    // brace; "{}" gives an empty list.
    std::vector<Number> out;
    text.remove_prefix(std::min<size_t>(1, text.size()));
    while (!text.empty() && text.front() != '}') {
        Number value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Also thrown for a NULL element and for a number that does not fit Number, such as a
        // negative one read as uint32_t.
        if (ec != std::errc()) throw TPgError("a curve in the database is not a list of numbers");
        out.push_back(value);
        text.remove_prefix(size_t(end - text.data()));
        if (!text.empty() && text.front() == ',') text.remove_prefix(1);
    }
    return out;
}

// translate() pairs the two alphabets by position, so they must keep the same length and order.
constexpr char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kLower[] = "abcdefghijklmnopqrstuvwxyz";

// Returns the condition with its leading WHERE, or nothing for an empty filter, and appends the
// values to PARAMS. Numbering goes on from what PARAMS already holds: with one value there, a
// recipe filter becomes " WHERE recipe = $2". Values travel as parameters and are not pasted into
// the SQL.
std::string Where(const archive::TFilter& f, Params& params) {
    std::string sql;
    auto add = [&](const char* test, std::string value) {
        // Added first, because placeholders count from 1 and the new size is then the number of
        // this value.
        params.emplace_back(std::move(value));
        sql += (sql.empty() ? " WHERE " : " AND ") + std::string(test) + " $" + std::to_string(params.size());
    };
    // The archive's LIKE folds ASCII letters only, and so does this (ILIKE
    // would fold every letter the database's locale knows): the same text
    // selects the same batches in both.
    auto match = [&](const char* column, const std::string& text) {
        // An exact match compares the text as it is, capitals included; the folding below is for
        // partial matches.
        if (!f.partial) return add((std::string(column) + " =").c_str(), text);
        std::string pattern = archive::ContainsPattern(text);
        for (char& c : pattern)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        add(("translate(" + std::string(column) + ", '" + kUpper + "', '" + kLower + "') LIKE").c_str(), pattern);
        // ESCAPE belongs right after the pattern's placeholder, so it is appended once add has
        // written that.
        sql += " ESCAPE '\\'";
    };
    if (f.sinceUtcMs) add("start_ms >=", Text(*f.sinceUtcMs));
    // The end is exclusive: of two ranges that meet at one moment, a batch starting then falls
    // into the later.
    if (f.untilUtcMs) add("start_ms <", Text(*f.untilUtcMs));
    if (f.recipe) match("recipe", *f.recipe);
    if (f.order) match("order_code", *f.order);
    if (f.batchClass) add("class =", Text(int64_t{*f.batchClass}));
    if (f.outcome) add("outcome =", std::string(archive::OutcomeText(*f.outcome)));
    if (f.client) add("client =", *f.client);
    // A result that was not recorded is NULL and counts as not above; one equal to the level is
    // not above either.
    if (f.above)
        sql += std::string(sql.empty() ? " WHERE " : " AND ") +
               "(coalesce(t1_value > level, false) OR coalesce(t2_value > level, false) OR "
               "coalesce(t3_value > level, false))";
    return sql;
}

// The key of each grouping but the periods'.
constexpr std::array<const char*, 4> kGroupKey = {"''", "recipe", "class::text", "order_code"};

// A batch saved: inserted, or replacing the row of its batch when it is a
// later revision (its curve too); an earlier or the same one changes
// nothing, nor does a record of another batch. A row back when it changed.
std::string SaveBatchSql() {
    const std::string columns = kColumns + std::string(", ") + kCurveColumns;
    std::string values, updates;
    size_t n = 0;
    // Walks the names and numbers a placeholder for each. At the last name find returns npos, END
    // becomes the size, and AT steps past it, which ends the loop.
    for (size_t at = 0; at < columns.size();) {
        const size_t end = std::min(columns.find(", ", at), columns.size());
        const std::string column = columns.substr(at, end - at);
        ++n;
        values += (n > 1 ? ", $" : "$") + std::to_string(n);
        // The key columns have found the row and need no update. Each entry ends in a comma, which
        // the "received" assignment after them relies on.
        if (column != "client" && column != "id") updates += column + " = EXCLUDED." + column + ", ";
        at = end + 2;
    }
    // With revision 2 stored, a record of revision 2 gives no row back, while revision 3 replaces
    // the row and gives one. A new "received" makes BatchesChanged see the replacement.
    return "INSERT INTO batches (" + columns + ") VALUES (" + values + ") ON CONFLICT (client, id) DO UPDATE SET " +
           updates +
           "received = now() WHERE batches.revision < EXCLUDED.revision AND batches.start_ms = EXCLUDED.start_ms "
           "RETURNING 1";
}

// libpq's message (lines, a hint indented below) as one line.
std::string OneLine(const char* message) {
    std::string line;
    bool space = false;
    for (const char* c = message; *c; ++c) {
        // The cast is needed because isspace is undefined for negative values. A run of blanks is
        // remembered and written as one space before the next character, so none appears at either
        // end.
        if (std::isspace(static_cast<unsigned char>(*c))) {
            space = !line.empty();
        } else {
            if (space) line += ' ';
            line += *c;
            space = false;
        }
    }
    return line;
}

}  // namespace

// Tells trouble with the server or the connection from a fault in the statement or its data, by
// the SQLSTATE prefix. 57P01, a shutdown, counts; 57014, a cancelled query, does not, hence the
// longer prefix.
bool TPgError::Unavailable() const {
    for (const char* cls : {"08", "40", "53", "57P", "58"})
        if (sqlState.starts_with(cls)) return true;
    // No state means that libpq had none to give, as when the connection broke. 25006 is a write
    // refused because the transaction is read-only, as on a standby server.
    return sqlState.empty() || sqlState == "25006";
}

// A result of PQexecParams, cleared with its scope.
struct TPgStore::TResultSet {
    PGresult* result;
    ~TResultSet() { PQclear(result); }
    int Rows() const { return PQntuples(result); }
    // libpq gives an empty string for NULL, which Text passes on and Int and Real read as 0. Where
    // that differs from a real value, ask here first.
    bool Null(int row, int column) const { return PQgetisnull(result, row, column); }
    std::string Text(int row, int column) const { return PQgetvalue(result, row, column); }
    int64_t Int(int row, int column) const { return std::strtoll(PQgetvalue(result, row, column), nullptr, 10); }
    double Real(int row, int column) const { return std::strtod(PQgetvalue(result, row, column), nullptr); }
};

// Throws TPgError when the first connection fails, so a constructed store has been connected once.
TPgStore::TPgStore(const std::string& conninfo) : conninfo_(conninfo) { Connect(); }

TPgStore::~TPgStore() { PQfinish(conn_); }

void TPgStore::Connect() {
    PQfinish(conn_);
    // Prepared statements live in the server's session and are gone with the old connection; names
    // kept here would make ExecPrepared call statements the new session does not know.
    prepared_.clear();
    conn_ = PQconnectdb(conninfo_.c_str());
    if (PQstatus(conn_) == CONNECTION_OK) return;
    // Copied before PQfinish frees the connection and its message with it.
    const std::string why = OneLine(PQerrorMessage(conn_));
    PQfinish(conn_);
    // Null makes the next statement try to connect again and keeps the destructor from finishing
    // the same connection twice.
    conn_ = nullptr;
    throw TPgError("cannot connect to the database: " + why);
}

// A connection that breaks during the statement still makes this call throw; the next call finds
// it bad and connects anew. The statement itself is not repeated. An empty optional goes as SQL
// NULL.
TPgStore::TResultSet TPgStore::Exec(const std::string& sql, const Params& params) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) Connect();
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    // Without parameters several statements may go at once (the migrations).
    return Checked(params.empty() ? PQexec(conn_, sql.c_str())
                                  : PQexecParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(),
                                                 nullptr, nullptr, 0));
}

// Prepares SQL under NAME at its first use on a connection and runs it by name from then on. A
// name must therefore stand for one text: later calls do not look at SQL again.
TPgStore::TResultSet TPgStore::ExecPrepared(const char* name, const std::string& sql, const Params& params,
                                            const std::vector<unsigned>& types) {
    // Must come before the look at prepared_, which Connect empties.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) Connect();
    if (!prepared_.contains(name)) {
        Checked(PQprepare(conn_, name, sql.c_str(), int(types.size()), types.data()));
        // Noted after Checked has passed, so that a failed preparation is tried again at the next
        // call.
        prepared_.insert(name);
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (size_t i = 0; i < params.size(); ++i) {
        values.push_back(params[i] ? params[i]->data() : nullptr);
        lengths.push_back(params[i] ? int(params[i]->size()) : 0);
        // A parameter with a type given goes in binary form, one with type 0 or beyond the end of
        // TYPES as text. Binary values need the length above, as they may hold zero bytes.
        formats.push_back(i < types.size() && types[i] != 0 ? 1 : 0);
    }
    return Checked(PQexecPrepared(conn_, name, int(values.size()), values.data(), lengths.data(), formats.data(), 0));
}

// Takes over RESULT, which is cleared on the failing path too. A null result, as libpq gives when
// memory runs out, has a failing status and ends in the exception as well.
TPgStore::TResultSet TPgStore::Checked(PGresult* result) {
    TResultSet set{result};
    const ExecStatusType status = PQresultStatus(set.result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return set;
    const std::string why = OneLine(PQresultErrorMessage(set.result));
    const char* state = PQresultErrorField(set.result, PG_DIAG_SQLSTATE);
    throw TPgError("database: " + why, state ? state : "");
}

// Brings the schema up to this program's version, or leaves the database as it was: everything
// runs in one transaction. A database at version 2 starts with kMigrations[2]; one already current
// runs no step.
void TPgStore::Migrate() {
    Exec("BEGIN", {});
    try {
        // One collector migrates at a time; the others wait here.
        Exec("SELECT pg_advisory_xact_lock(7301900)", {});
        // No notice that the table below is already there, at every start.
        Exec("SET LOCAL client_min_messages = warning", {});
        Exec("CREATE TABLE IF NOT EXISTS kordavo_schema (version INTEGER NOT NULL)", {});
        // Read after the lock is held, so a program that waited sees the version the one before it
        // committed. The maximum of an empty table is NULL, which stands for a new database.
        const TResultSet v = Exec("SELECT max(version) FROM kordavo_schema", {});
        const int version = v.Null(0, 0) ? 0 : int(v.Int(0, 0));
        // A newer schema is refused before any step runs.
        if (version > kPgSchemaVersion)
            throw TPgError("the database has schema version " + std::to_string(version) + "; this program knows " +
                           std::to_string(kPgSchemaVersion));
        for (int step = version; step < kPgSchemaVersion; ++step) Exec(kMigrations[size_t(step)], {});
        if (version < kPgSchemaVersion) {
            // The old row goes first, so that the table holds the one current version.
            Exec("DELETE FROM kordavo_schema", {});
            Exec("INSERT INTO kordavo_schema VALUES ($1)", {Text(int64_t{kPgSchemaVersion})});
        }
        // The advisory lock belongs to the transaction and is released here, or by the rollback.
        Exec("COMMIT", {});
    } catch (const TPgError&) {
        // Sent without Exec, which could connect anew or throw and so hide the first error. The
        // connection is null when a reconnection failed.
        if (conn_) PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

// Changes nothing and, unlike Migrate, accepts no older version either. to_regclass gives NULL for
// a missing table instead of failing, so a database without the table counts as version 0.
void TPgStore::CheckSchema() {
    const TResultSet t = Exec("SELECT to_regclass('kordavo_schema') IS NOT NULL", {});
    const int version = t.Text(0, 0) == "t" ? int(Exec("SELECT max(version) FROM kordavo_schema", {}).Int(0, 0)) : 0;
    if (version != kPgSchemaVersion)
        throw TPgError("the database has schema version " + std::to_string(version) + "; this program reads " +
                       std::to_string(kPgSchemaVersion) + " (kordavo-collect makes it)");
}

// Returns nothing when the batch was stored or needed no change. A returned time is the start of a
// different batch already held under the same client and id, and then the new record was not
// stored.
std::optional<archive::TWallTime> TPgStore::Save(const TClientRecord& batch) {
    const archive::TBatchRecord& r = batch.record;
    // In the order of kColumns, then kCurveColumns: a value out of place would land in another
    // column.
    Params p = {batch.client,
                Text(r.id),
                Text(r.start.utcMs),
                Text(int64_t{r.start.offsetMinutes}),
                r.end ? std::optional(Text(r.end->utcMs)) : std::nullopt,
                r.end ? std::optional(Text(int64_t{r.end->offsetMinutes})) : std::nullopt,
                Text(int64_t{r.batchClass}),
                r.codes,
                r.order,
                r.recipe,
                r.state,
                r.volume,
                Text(int64_t{r.level}),
                Text(int64_t{r.time1}),
                Text(int64_t{r.time2}),
                Text(int64_t{r.range})};
    for (const auto& result : r.results) {
        if (!result) {
            // A missing result still fills its four columns, or all later parameters would shift.
            p.insert(p.end(), 4, std::nullopt);
            continue;
        }
        p.insert(p.end(), {result->text, Text(int64_t{result->value}), Text(int64_t{result->seconds}),
                           result->taken ? "true" : "false"});
    }
    p.insert(p.end(), {std::string(archive::OutcomeText(r.outcome)), Text(int64_t{r.revision}),
                       r.chartFull ? "true" : "false", ArrayBinary<int64_t>(r.steps, &archive::TStep::ms, kInt8),
                       ArrayBinary<int32_t>(r.steps, &archive::TStep::displayed, kInt4),
                       ArrayBinary<int64_t>(r.ticks, &archive::TTick::ms, kInt8),
                       ArrayBinary<float>(r.ticks, &archive::TTick::plant, kFloat4)});
    // The curves in binary form, the rest as text.
    std::vector<unsigned> types(p.size() - 4, 0);
    // One entry for each parameter; the zeroes leave the types of the text values to the server.
    types.insert(types.end(), {kInt8Array, kInt4Array, kInt8Array, kFloat4Array});
    if (ExecPrepared("save_batch", SaveBatchSql(), p, types).Rows() != 0) return std::nullopt;
    // No row came back, so the key was taken. An equal start means the same batch with no later
    // revision, and nothing is found; with start 1000 held and 2000 sent, 1000 is returned.
    const TResultSet held = ExecPrepared(
        "held_batch", "SELECT start_ms, start_offset FROM batches WHERE client = $1 AND id = $2 AND start_ms <> $3",
        {p[0], p[1], p[2]}, {});
    if (held.Rows() == 0) return std::nullopt;
    return archive::TWallTime{held.Int(0, 0), int32_t(held.Int(0, 1))};
}

// The first result stored for a client, batch and name stays. Returns nothing when this one was
// stored or agrees with it in value, seconds and time; otherwise returns the one held, for the
// caller to compare. The times are compared as moments, so two spellings of one moment agree.
std::optional<archive::TResult> TPgStore::Save(const TClientResult& r) {
    const Params p = {r.client,
                      Text(r.batch),
                      std::string(archive::kWhichName[r.which]),
                      r.result.text,
                      Text(int64_t{r.result.value}),
                      Text(int64_t{r.result.seconds}),
                      r.result.taken ? "true" : "false",
                      r.time};
    if (ExecPrepared("save_result",
                     "INSERT INTO results (client, batch, which, text, value, seconds, taken, time) "
                     "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING RETURNING 1",
                     p, {})
            .Rows() != 0)
        return std::nullopt;
    // The same result again may differ in its text and whether the plant took it.
    const TResultSet held = ExecPrepared("held_result",
                                         "SELECT text, value, seconds, taken FROM results WHERE client = $1 AND "
                                         "batch = $2 AND which = $3 AND NOT (value = $4 AND seconds = $5 AND "
                                         "time = $6::timestamptz)",
                                         {p[0], p[1], p[2], p[4], p[5], p[7]}, {});
    if (held.Rows() == 0) return std::nullopt;
    // PostgreSQL writes a boolean as "t" or "f" in text form, whereas the parameters above go in
    // as "true" and "false".
    return archive::TResult{held.Text(0, 0), int32_t(held.Int(0, 1)), uint32_t(held.Int(0, 2)), held.Text(0, 3) == "t"};
}

int64_t TPgStore::Reject(const TRejected& m) {
    // The payload goes in binary form, so zero bytes and bytes that are no valid text arrive
    // unchanged. An empty client is stored as NULL, and Rejected turns it back into an empty one.
    const TResultSet s = ExecPrepared(
        "reject", "INSERT INTO rejected (client, topic, reason, payload) VALUES ($1, $2, $3, $4) RETURNING id",
        {m.client.empty() ? std::nullopt : std::optional(m.client), m.topic, m.reason, m.payload}, {0, 0, 0, kBytea});
    return s.Int(0, 0);
}

std::optional<TRejected> TPgStore::Rejected(int64_t id) {
    const TResultSet s =
        Exec("SELECT coalesce(client, ''), topic, reason, payload FROM rejected WHERE id = $1", {Text(id)});
    if (s.Rows() == 0) return std::nullopt;
    size_t size = 0;
    // Results come in text form, where bytea is escaped. The decoded bytes are libpq's to free,
    // with PQfreemem, and SIZE gives their length, since the payload may hold zero bytes.
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(s.result, 0, 3)), &size);
    if (!bytes) throw TPgError("out of memory for rejected row " + std::to_string(id));
    TRejected out{s.Text(0, 0), s.Text(0, 1), s.Text(0, 2), std::string(reinterpret_cast<const char*>(bytes), size)};
    PQfreemem(bytes);
    return out;
}

// An id that is not there deletes nothing and is no error.
void TPgStore::ForgetRejected(int64_t id) { Exec("DELETE FROM rejected WHERE id = $1", {Text(id)}); }

namespace {

// The row of kColumns at ROW of SET into OUT.
template <typename Set>
void ReadRow(const Set& s, int row, TClientRecord& out) {
    // The column numbers follow kColumns, so a change there must be made here too. OUT must be
    // fresh: an absent end or result is skipped, not reset.
    archive::TBatchRecord& r = out.record;
    out.client = s.Text(row, 0);
    r.id = s.Int(row, 1);
    r.start = {s.Int(row, 2), int32_t(s.Int(row, 3))};
    if (!s.Null(row, 4)) r.end = archive::TWallTime{s.Int(row, 4), int32_t(s.Int(row, 5))};
    r.batchClass = int32_t(s.Int(row, 6));
    r.codes = s.Text(row, 7);
    r.order = s.Text(row, 8);
    r.recipe = s.Text(row, 9);
    r.state = s.Text(row, 10);
    r.volume = s.Text(row, 11);
    r.level = int32_t(s.Int(row, 12));
    r.time1 = int32_t(s.Int(row, 13));
    r.time2 = int32_t(s.Int(row, 14));
    r.range = int32_t(s.Int(row, 15));
    for (int w = 0; w < 3; ++w) {
        // Each result takes four columns: T1 starts at 16, T2 at 20, T3 at 24. A NULL text means
        // that the result was not recorded.
        const int c = 16 + 4 * w;
        if (s.Null(row, c)) continue;
        r.results[size_t(w)] = archive::TResult{s.Text(row, c), int32_t(s.Int(row, c + 1)), uint32_t(s.Int(row, c + 2)),
                                                s.Text(row, c + 3) == "t"};
    }
    // An outcome this program does not know is read as Interrupted.
    r.outcome = archive::OutcomeFromText(s.Text(row, 28)).value_or(archive::Outcome::Interrupted);
    r.revision = int32_t(s.Int(row, 29));
    r.chartFull = s.Text(row, 30) == "t";
}

}  // namespace

// Zero turns off the test for changes, so every batch the filter selects comes back, without its
// curves.
std::vector<TClientRecord> TPgStore::Batches(const archive::TFilter& filter) { return BatchesChanged(filter, 0); }

// In microseconds since 1970, the unit BatchesChanged takes; 0 when there are no batches.
int64_t TPgStore::LastChange() {
    return Exec("SELECT coalesce((extract(epoch FROM max(received)) * 1000000)::bigint, 0) FROM batches", {}).Int(0, 0);
}

std::vector<TClientRecord> TPgStore::BatchesChanged(const archive::TFilter& filter, int64_t afterChange) {
    Params params;
    std::string where = Where(filter, params);
    if (afterChange > 0) {
        // Looks back by kSettleUs before the given change. now() is the time a transaction began,
        // so a row can become visible after one with a later stamp; without the margin a reader
        // would miss it. Rows inside the margin may come again.
        params.push_back(Text(afterChange - kSettleUs));
        where += (where.empty() ? " WHERE " : " AND ") + std::string("received > to_timestamp($") +
                 std::to_string(params.size()) + "::double precision / 1000000)";
    }
    const std::string sql =
        std::string("SELECT ") + kColumns + " FROM batches" + where + " ORDER BY start_ms, client, id";
    const TResultSet s = Exec(sql, params);
    std::vector<TClientRecord> out(size_t(s.Rows()));
    for (int row = 0; row < s.Rows(); ++row) ReadRow(s, row, out[size_t(row)]);
    return out;
}

std::optional<archive::TBatchRecord> TPgStore::Batch(const std::string& client, int64_t id) {
    const TResultSet s = Exec(
        std::string("SELECT ") + kColumns + ", " + kCurveColumns + " FROM batches " + "WHERE client = $1 AND id = $2",
        {client, Text(id)});
    if (s.Rows() == 0) return std::nullopt;
    TClientRecord out;
    ReadRow(s, 0, out);
    // The curves come as array text after the kColumns values. A time beyond 32 bits makes
    // ArrayNumbers throw.
    const auto stepMs = ArrayNumbers<uint32_t>(s.Text(0, kColumnCount));
    const auto displayed = ArrayNumbers<int32_t>(s.Text(0, kColumnCount + 1));
    const auto tickMs = ArrayNumbers<uint32_t>(s.Text(0, kColumnCount + 2));
    const auto plant = ArrayNumbers<float>(s.Text(0, kColumnCount + 3));
    // Times and values are paired by index below, so lists of unequal length cannot be read.
    if (stepMs.size() != displayed.size() || tickMs.size() != plant.size())
        throw TPgError("the curve of batch " + std::to_string(id) + " of " + client + " is damaged");
    for (size_t i = 0; i < stepMs.size(); ++i) out.record.steps.push_back({stepMs[i], displayed[i]});
    for (size_t i = 0; i < tickMs.size(); ++i) out.record.ticks.push_back({tickMs[i], plant[i]});
    return out.record;
}

// An id is unique within one client, so several clients may be returned, in the order of their
// names.
std::vector<std::string> TPgStore::ClientsOf(int64_t id) {
    const TResultSet s = Exec("SELECT client FROM batches WHERE id = $1 ORDER BY client", {Text(id)});
    std::vector<std::string> out;
    for (int row = 0; row < s.Rows(); ++row) out.push_back(s.Text(row, 0));
    return out;
}

// The database does the counting, with one row for each group that has batches. For periods a
// first query finds the time span, the periods over it are worked out here, and the second query
// sorts the batches into them.
std::vector<archive::TGroupStats> TPgStore::Stats(const archive::TFilter& filter, archive::GroupBy by) {
    Params params;
    // Indexed by the value of BY, so kGroupKey must keep the order of that enumeration.
    std::string key = archive::ByPeriod(by) ? "" : kGroupKey[size_t(by)];
    std::vector<archive::TPeriod> periods;
    if (archive::ByPeriod(by)) {
        const TResultSet extent =
            Exec("SELECT min(start_ms), max(start_ms) FROM batches" + Where(filter, params), params);
        // The minimum is NULL when the filter selects no batch, and then there are no periods to
        // build.
        if (extent.Null(0, 0)) return {};
        periods = archive::LocalPeriods(by, filter.shifts, extent.Int(0, 0), extent.Int(0, 1));
        std::string starts = "{";
        for (const archive::TPeriod& p : periods) starts += (starts.size() > 1 ? "," : "") + Text(p.startUtcMs);
        // The second query numbers its parameters afresh: the starts are $1, and Where, called
        // again below, goes on from $2.
        params.clear();
        params.emplace_back(starts + "}");
        // width_bucket counts the starts at or before the batch: with starts 100, 200 and 300, a
        // batch at 250 gives 2, less 1 is index 1 in PERIODS. The starts must ascend and the first
        // must not lie after the earliest batch.
        key = "width_bucket(start_ms, $1::bigint[]) - 1";
    }
    std::string sql =
        "SELECT " + key +
        ", count(*), count(*) FILTER (WHERE outcome = 'discharged' OR t2 IS NOT NULL), count(*) FILTER (WHERE "
        "coalesce(t1_value > level, false) OR coalesce(t2_value > level, false) OR "
        "coalesce(t3_value > level, false))";
    // Adds ten columns for each result: the count, four figures of the value, four of the seconds,
    // and the number above the batch's own level. The reading below depends on this order.
    for (const char* t : {"t1", "t2", "t3"}) {
        const std::string v = std::string(t) + "_value", s = std::string(t) + "_seconds";
        sql += ", count(" + v + ")";
        for (const std::string& q : {v, s})
            sql += ", avg(" + q + "), stddev_samp(" + q + "), min(" + q + "), max(" + q + ")";
        sql += ", count(*) FILTER (WHERE " + v + " > level)";
    }
    sql += " FROM batches" + Where(filter, params) + " GROUP BY 1 ORDER BY 1";
    const TResultSet s = Exec(sql, params);
    std::vector<archive::TGroupStats> out;
    for (int row = 0; row < s.Rows(); ++row) {
        archive::TGroupStats& g = out.emplace_back();
        // For periods the key is an index and not a name; as a number it also puts the groups in
        // order of time.
        g.group = periods.empty() ? s.Text(row, 0) : periods[size_t(s.Int(row, 0))].name;
        g.batches = s.Int(row, 1);
        g.discharged = s.Int(row, 2);
        g.above = s.Int(row, 3);
        for (int w = 0; w < 3; ++w) {
            // The four columns before are the key and the three batch counts, so T1 starts at 4,
            // T2 at 14 and T3 at 24.
            const int c = 4 + 10 * w;
            const int64_t count = s.Int(row, c);
            // FIRST is the column of the average. Without results the figures are NULL, so zeroes
            // are returned and the deviation stays empty; it stays empty for a single result too,
            // as stddev_samp needs two.
            auto summary = [&](int first) {
                archive::TSummary m{count, 0, std::nullopt, 0, 0};
                if (count == 0) return m;
                m.mean = s.Real(row, first);
                if (!s.Null(row, first + 1)) m.deviation = s.Real(row, first + 1);
                m.min = s.Int(row, first + 2);
                m.max = s.Int(row, first + 3);
                return m;
            };
            g.results[size_t(w)].value = summary(c + 1);
            g.results[size_t(w)].seconds = summary(c + 5);
            g.results[size_t(w)].above = s.Int(row, c + 9);
        }
    }
    return out;
}

}  // namespace plantdb
