#include "archive/store.h"

#include "archive/periods.h"
#include "archive/recordjson.h"
#include "toolkit/core/calendar.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace archive {

namespace {

namespace fs = std::filesystem;

// The schema, one step per version: step N takes a database of version N
// to version N + 1. A new version appends a step; none is ever changed.
constexpr std::array<const char*, kSchemaVersion> kMigrations = {
    R"sql(
    CREATE TABLE batches (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        start_ms INTEGER NOT NULL, start_offset INTEGER NOT NULL,
        end_ms INTEGER, end_offset INTEGER,
        class INTEGER NOT NULL, codes TEXT NOT NULL,
        order_code TEXT NOT NULL, recipe TEXT NOT NULL, state TEXT NOT NULL, volume TEXT NOT NULL,
        level INTEGER NOT NULL, time1 INTEGER NOT NULL, time2 INTEGER NOT NULL, range INTEGER NOT NULL,
        t1 TEXT, t1_value INTEGER, t1_seconds INTEGER, t1_taken INTEGER,
        t2 TEXT, t2_value INTEGER, t2_seconds INTEGER, t2_taken INTEGER,
        t3 TEXT, t3_value INTEGER, t3_seconds INTEGER, t3_taken INTEGER,
        outcome TEXT NOT NULL);
    CREATE INDEX batches_start ON batches(start_ms);
    CREATE INDEX batches_recipe ON batches(recipe, start_ms);
    CREATE INDEX batches_order ON batches(order_code, start_ms);
    CREATE TABLE curves (
        batch_id INTEGER PRIMARY KEY,
        steps BLOB NOT NULL,
        ticks BLOB NOT NULL);
    )sql",
    // Messages for the plant's network, in the order of seq. A result holds
    // its payload; a batch's record is read from its tables when sent, so
    // that the outbox never holds a curve twice.
    R"sql(
    CREATE TABLE outbox (
        seq INTEGER PRIMARY KEY AUTOINCREMENT,
        topic TEXT NOT NULL,
        batch_id INTEGER NOT NULL,
        which TEXT NOT NULL,
        payload TEXT NOT NULL,
        sent INTEGER NOT NULL DEFAULT 0,
        UNIQUE (topic, batch_id, which));
    CREATE INDEX outbox_unsent ON outbox(seq) WHERE sent = 0;
    )sql",
    // Whether the chart filled (records before said so in their outcome,
    // "chart full"), the record's revision, and the change number of its
    // last save or mark, so that a reader can ask what changed since it
    // looked. A batch message's payload holds the revision it was queued for.
    R"sql(
    ALTER TABLE batches ADD COLUMN chart_full INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE batches ADD COLUMN revision INTEGER NOT NULL DEFAULT 1;
    ALTER TABLE batches ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;
    UPDATE batches SET chart_full = 1 WHERE outcome = 'chart full';
    CREATE INDEX batches_changed ON batches(changed);
    CREATE TABLE changes (last INTEGER NOT NULL);
    INSERT INTO changes VALUES (0);
    UPDATE outbox SET payload = '1' WHERE topic = 'batch';
    )sql",
};

// Indexed by Topic and stored as text in the outbox. Retain's SQL spells out 'batch' as well, and
// rows already queued hold these words, so a changed name would no longer match them.
constexpr std::array<const char*, 2> kTopicName = {"result", "batch"};

constexpr char kColumns[] =
    "id, start_ms, start_offset, end_ms, end_offset, class, codes, order_code, recipe, state, volume, "
    "level, time1, time2, range, t1, t1_value, t1_seconds, t1_taken, t2, t2_value, t2_seconds, t2_taken, "
    "t3, t3_value, t3_seconds, t3_taken, outcome";
// Those schema version 3 added, and what a reader takes for them from an
// older archive (read-only, so never migrated): its records as they were.
constexpr char kColumns3[] = "chart_full, revision";
constexpr char kColumnsBefore3[] = "outcome = 'chart full', 1";

// A record's columns by their place in kColumns and kColumns3: a result's
// four (text, value, seconds, taken) from its first, kResult + kResultWidth * w.
constexpr int kResultWidth = 4;
enum Column : int {
    kId,
    kStartMs,
    kStartOffset,
    kEndMs,
    kEndOffset,
    kClass,
    kCodes,
    kOrder,
    kRecipe,
    kState,
    kVolume,
    kLevel,
    kTime1,
    kTime2,
    kRange,
    kResult,
    kOutcome = kResult + 3 * kResultWidth,
    kChartFull,
    kRevision,
    kColumnCount
};

constexpr int ColumnsIn(std::string_view list) { return 1 + int(std::count(list.begin(), list.end(), ',')); }
static_assert(ColumnsIn(kColumns) + ColumnsIn(kColumns3) == kColumnCount, "Column and kColumns disagree");
static_assert(ColumnsIn(kColumns3) == ColumnsIn(kColumnsBefore3));

// One prepared statement for a scope: prepared for it and finalized with
// it, or one the store keeps (Prepared), reset at its end.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    Statement(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept), kept_(true) {}
    ~Statement() {
        if (!kept_) {
            sqlite3_finalize(stmt_);
            return;
        }
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return stmt_ != nullptr; }

    void Bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void Bind(int i, const std::string& v) { sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT); }
    void BindBlob(int i, const std::string& v) {
        sqlite3_bind_blob(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    }
    // Ready to step again with new bindings.
    void Reset() { sqlite3_reset(stmt_); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : sqlite3_errcode(db_); }

    bool IsNull(int i) { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
    int64_t Int(int i) { return sqlite3_column_int64(stmt_, i); }
    double Real(int i) { return sqlite3_column_double(stmt_, i); }
    // The length is asked for after the text, so that it counts the bytes of the UTF-8 form, and a
    // zero byte inside the text does not cut it short. NULL reads as an empty string; where the
    // difference matters, IsNull has to be asked first.
    std::string Text(int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, i))) : std::string();
    }
    // The view points into SQLite's own memory and is good only until the statement is stepped,
    // reset or finalized, so it must be decoded before then.
    std::string_view Blob(int i) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(stmt_, i))) : std::string_view();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
};

// OTHERWISE stands for both no row and a failed query, so a caller cannot tell them apart. A row
// holding NULL, such as max(id) of an empty table, gives 0 and not OTHERWISE.
int64_t QueryInt(sqlite3* db, const char* sql, int64_t otherwise = 0) {
    Statement s(db, sql);
    return s.Step() == SQLITE_ROW ? s.Int(0) : otherwise;
}

std::string Message(sqlite3* db, const fs::path& path, const std::string& what) {
    return "archive " + path.string() + ": " + what + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
}

// SQLite takes a file's name in UTF-8 on every platform.
std::string Utf8(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

sqlite3* OpenHandle(const fs::path& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(Utf8(path).c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw TArchiveError("archive " + path.string() + ": cannot open: " + why);
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// Runs several statements in one string and stops at the first that fails. A BEGIN that had
// already run then stays open, so the caller has to roll back.
bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// SQLite's failure of what the store did to PATH: WHAT and SQLite's own cause.
TArchiveError Failure(sqlite3* db, const fs::path& path, const std::string& what) {
    return TArchiveError(Message(db, path, what), sqlite3_errcode(db) & 0xFF);
}

// "?1, ?2, …, ?COUNT".
std::string Parameters(int count) {
    std::string list;
    for (int i = 1; i <= count; ++i) list += (i == 1 ? "?" : ", ?") + std::to_string(i);
    return list;
}

// The statements a store prepares at their first use and keeps while it is
// open: those of every save, of the outbox and of the publisher's reading of
// a batch (of the schema this program writes), and a write transaction's.
enum class Sql {
    Begin,
    Commit,
    CountChange,
    SaveBatch,
    SaveCurve,
    Queue,
    DropOlderRevision,
    Unsent,
    MarkSent,
    Curve,
    BatchById,
    Count
};
// The columns of a batch as SELECT reads them from a file of SCHEMA.
std::string SelectBatches(int schema) {
    return std::string("SELECT ") + kColumns + ", " + (schema < 3 ? kColumnsBefore3 : kColumns3) + " FROM batches";
}

const std::string kSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "UPDATE changes SET last = last + 1",
    std::string("INSERT OR REPLACE INTO batches (") + kColumns + ", " + kColumns3 + ", changed) VALUES (" +
        Parameters(kColumnCount) + ", (SELECT last FROM changes))",
    "INSERT OR REPLACE INTO curves (batch_id, steps, ticks) VALUES (?, ?, ?)",
    "INSERT INTO outbox (topic, batch_id, which, payload) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (topic, batch_id, which) DO UPDATE SET payload = excluded.payload WHERE sent = 0",
    "DELETE FROM outbox WHERE topic = 'batch' AND batch_id = ? AND CAST(payload AS INTEGER) < ?",
    "SELECT seq, topic, batch_id, which, payload FROM outbox WHERE sent = 0 AND seq > ? ORDER BY seq LIMIT ?",
    "UPDATE outbox SET sent = 1 WHERE seq = ?",
    "SELECT steps, ticks FROM curves WHERE batch_id = ?",
    SelectBatches(kSchemaVersion) + " WHERE id = ?",
};
static_assert(std::extent_v<decltype(kSql)> == size_t(Sql::Count), "a statement for every Sql");

// The store's statement WHICH, prepared now where KEPT does not hold it yet.
Statement Prepared(sqlite3* db, std::vector<sqlite3_stmt*>& kept, Sql which) {
    kept.resize(size_t(Sql::Count));
    sqlite3_stmt*& stmt = kept[size_t(which)];
    if (!stmt &&
        sqlite3_prepare_v3(db, kSql[size_t(which)].c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        return Statement(db, kSql[size_t(which)].c_str());  // fails as it steps, saying why
    return Statement(db, stmt);
}

// A write transaction for a scope: begun at once (waiting for another
// writer as the busy timeout allows), rolled back unless committed. A
// failure within it is thrown before the rollback, so that it names its own
// cause, not the rollback's. Its BEGIN and COMMIT are among the statements
// KEPT of an open store; without them (while the file is made ready) they
// are prepared each time.
class Transaction {
public:
    Transaction(sqlite3* db, const fs::path& path, const std::string& what, std::vector<sqlite3_stmt*>* kept = nullptr)
        : db_(db), path_(path), kept_(kept) {
        if (!Run(Sql::Begin)) throw Failure(db_, path_, what);
    }
    ~Transaction() {
        // SQLite has rolled back by itself after some failures (a full disk).
        if (!committed_ && !sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit(const std::string& what) {
        if (!Run(Sql::Commit)) throw Failure(db_, path_, what);
        committed_ = true;
    }

private:
    bool Run(Sql which) {
        if (!kept_) return Exec(db_, kSql[size_t(which)].c_str());
        return Prepared(db_, *kept_, which).Step() == SQLITE_DONE;
    }

    sqlite3* db_;
    const fs::path& path_;
    std::vector<sqlite3_stmt*>* kept_;
    bool committed_ = false;
};

// Another program that holds the file locked makes it unreadable for now,
// not damaged: that is said, and the file left alone.
int Unlocked(int rc, sqlite3* db, const fs::path& path) {
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5,
    // SQLITE_BUSY.
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
        throw TArchiveError(Message(db, path, "locked by another program"));
    return rc;
}

// The schema version; -1 for a file that is not a database or is damaged.
int SchemaVersion(sqlite3* db, const fs::path& path) {
    // This is the first read of the file's content, as opening alone does not look at it. A file
    // just created answers 0, which OpenForWriting takes as the start of the migrations.
    Statement s(db, "PRAGMA user_version");
    return Unlocked(s.Step(), db, path) == SQLITE_ROW ? int(s.Int(0)) : -1;
}

// "ok" from a quick integrity check: every page and record of the archive's
// file well formed. Of the file alone: a check of every schema would open
// SQLite's temporary database as well, whose page cache a writer would then
// hold for as long as it runs.
bool Healthy(sqlite3* db, const fs::path& path) {
    Statement s(db, "PRAGMA main.quick_check");
    return Unlocked(s.Step(), db, path) == SQLITE_ROW && s.Text(0) == "ok" && s.Step() == SQLITE_DONE;
}

std::string DateSuffix() {
    const std::tm tm = toolkit::LocalCalendar(time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

// Moves the database and its journal files aside; answers the new name.
std::string MoveAside(const fs::path& path) {
    // The caller closes its connection before this, so that the files are not moved from under an
    // open database.
    const std::string aside = path.string() + ".corrupt-" + DateSuffix();
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) throw TArchiveError("archive " + path.string() + ": cannot move the damaged file aside: " + ec.message());
    for (const char* suffix : {"-wal", "-shm"}) {
        // Errors are ignored, since either journal file may be missing. The remove clears one that
        // could not be renamed: left under the old name, it would lie beside the new database as
        // if it were its own.
        fs::rename(path.string() + suffix, aside + suffix, ec);
        fs::remove(path.string() + suffix, ec);
    }
    return aside;
}

void ReadRow(Statement& s, TBatchRecord& r) {
    r.id = s.Int(kId);
    r.start = {s.Int(kStartMs), int32_t(s.Int(kStartOffset))};
    if (!s.IsNull(kEndMs)) r.end = TWallTime{s.Int(kEndMs), int32_t(s.Int(kEndOffset))};
    r.batchClass = int32_t(s.Int(kClass));
    r.codes = s.Text(kCodes);
    r.order = s.Text(kOrder);
    r.recipe = s.Text(kRecipe);
    r.state = s.Text(kState);
    r.volume = s.Text(kVolume);
    r.level = int32_t(s.Int(kLevel));
    r.time1 = int32_t(s.Int(kTime1));
    r.time2 = int32_t(s.Int(kTime2));
    r.range = int32_t(s.Int(kRange));
    for (int w = 0; w < 3; ++w) {
        const int c = kResult + kResultWidth * w;
        if (s.IsNull(c)) continue;
        r.results[w] = TResult{s.Text(c), int32_t(s.Int(c + 1)), uint32_t(s.Int(c + 2)), s.Int(c + 3) != 0};
    }
    r.outcome = OutcomeFromText(s.Text(kOutcome)).value_or(Outcome::Interrupted);
    r.chartFull = s.Int(kChartFull) != 0;
    r.revision = int32_t(s.Int(kRevision));
}

// The WHERE clause of what F selects, with its parameters ?1 to ?4, ?6 and
// ?7 (?5 is the change number's). The client is the database's: an
// archive's batches are all of its own instrument.
std::string Where(const TFilter& f) {
    auto matching = [&](const char* column, char n) {
        return std::string(" AND ") + column + (f.partial ? " LIKE ?" : " = ?") + n + (f.partial ? " ESCAPE '\\'" : "");
    };
    std::string sql = " WHERE 1";
    if (f.sinceUtcMs) sql += " AND start_ms >= ?1";
    if (f.untilUtcMs) sql += " AND start_ms < ?2";
    if (f.recipe) sql += matching("recipe", '3');
    if (f.order) sql += matching("order_code", '4');
    if (f.batchClass) sql += " AND class = ?6";
    if (f.outcome) sql += " AND outcome = ?7";
    if (f.above)
        sql += " AND (coalesce(t1_value > level, 0) OR coalesce(t2_value > level, 0) OR coalesce(t3_value > level, 0))";
    return sql;
}

void BindFilter(Statement& s, const TFilter& f) {
    auto text = [&](const std::string& t) { return f.partial ? ContainsPattern(t) : t; };
    if (f.sinceUtcMs) s.Bind(1, *f.sinceUtcMs);
    if (f.untilUtcMs) s.Bind(2, *f.untilUtcMs);
    if (f.recipe) s.Bind(3, text(*f.recipe));
    if (f.order) s.Bind(4, text(*f.order));
    if (f.batchClass) s.Bind(6, int64_t{*f.batchClass});
    if (f.outcome) s.Bind(7, std::string(OutcomeText(*f.outcome)));
}

// The period of each batch's start, as a function of the statement's
// connection for its scope: kordavo_period(start_ms), the index in PERIODS.
class PeriodFunction {
public:
    PeriodFunction(sqlite3* db, const std::vector<TPeriod>& periods) : db_(db) {
        sqlite3_create_function(db, kName, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                const_cast<std::vector<TPeriod>*>(&periods), Call, nullptr, nullptr);
    }
    ~PeriodFunction() { sqlite3_create_function(db_, kName, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr); }
    PeriodFunction(const PeriodFunction&) = delete;
    PeriodFunction& operator=(const PeriodFunction&) = delete;
    static constexpr char kName[] = "kordavo_period";

private:
    static void Call(sqlite3_context* context, int, sqlite3_value** values) {
        const auto* periods = static_cast<const std::vector<TPeriod>*>(sqlite3_user_data(context));
        sqlite3_result_int64(context, int64_t(PeriodOf(*periods, sqlite3_value_int64(values[0]))));
    }
    sqlite3* db_;
};

// What keeps this user from reading PATH, in the words one acts on; empty
// when nothing does.
std::string Unreadable(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) return "is a folder";
    if (ec == std::errc::permission_denied) return "permission denied";
    if (!fs::exists(status)) return "no such file";
    if (!fs::is_regular_file(status)) return "not a file";
    if (std::FILE* file = std::fopen(path.string().c_str(), "rb")) {
        std::fclose(file);
        return {};
    }
    return errno == EACCES || errno == EPERM ? "permission denied" : std::generic_category().message(errno);
}

// Reading a file in WAL mode takes its index (-shm) beside it, which SQLite
// makes when it is missing; where this user may not write, it cannot.
bool WantsIndex(sqlite3* db) {
    const int rc = sqlite3_errcode(db) & 0xFF;
    return rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN;
}

// PATH as a URI that opens it as a file nobody changes: no index, no log.
// A drive's path ("C:/…") takes a slash before it, as in file:///C:/….
std::string Immutable(const fs::path& path) {
    const std::string absolute = fs::absolute(path).generic_string();
    std::string uri = absolute.starts_with('/') ? "file://" : "file:///";
    for (const char c : absolute) {
        if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/-._~:", c)) {
            uri += c;
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        uri += hex;
    }
    return uri + "?immutable=1";
}

}  // namespace

fs::path OwnSchemaPath(const fs::path& path) {
    fs::path own = path;
    own.replace_filename(path.stem().string() + ".schema" + std::to_string(kSchemaVersion) + path.extension().string());
    return own;
}

namespace {

// The highest id of the archive at PATH where it is of a newer schema; read
// through a read-only handle, so that the file stays untouched. Nothing for
// a file that is missing, of this program's schema or older, or not one.
std::optional<int64_t> NewerSchemaLastId(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Utf8(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 2000);
    std::optional<int64_t> lastId;
    try {
        if (SchemaVersion(db, path) > kSchemaVersion)
            lastId = std::max(QueryInt(db, "SELECT seq FROM sqlite_sequence WHERE name = 'batches'", 0),
                              QueryInt(db, "SELECT max(id) FROM batches", 0));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    return lastId;
}

}  // namespace

std::unique_ptr<TStore> TStore::OpenForWriting(const fs::path& path, TOpenNotes* notes, bool check) {
    TOpenNotes found;
    std::unique_ptr<TStore> store;
    if (const auto newerLastId = NewerSchemaLastId(path)) {
        found.newer = path;
        found.newerLastId = *newerLastId;
        store = OpenFile(OwnSchemaPath(path), &found.movedAside, check);
    } else {
        store = OpenFile(path, &found.movedAside, check);
    }
    if (notes) *notes = found;
    return store;
}

std::unique_ptr<TStore> TStore::OpenFile(const fs::path& path, std::string* movedAside, bool check) {
    std::error_code ec;
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) throw TArchiveError("archive " + path.string() + ": cannot make its folder: " + ec.message());
        fs::permissions(folder, fs::perms(0755), ec);
    }
    for (int attempt = 0;; ++attempt) {
        const bool made = !fs::exists(path, ec);
        sqlite3* db = OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        std::unique_ptr<TStore> store(new TStore(db, path));
        // SQLite opens a file it may not write read-only, without a word.
        if (sqlite3_db_readonly(db, "main") == 1) {
            const int why = ::access(path.string().c_str(), W_OK) == 0 ? EACCES : errno;
            throw TArchiveError("archive " + path.string() + ": cannot be written: " + std::strerror(why));
        }
        // The write-ahead log and its index stay beside the file when the
        // instrument closes it, so that a reader never has to make them.
        int persist = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_busy_timeout(db, 2000);
        // The connections that write read little: the writer appends (a save
        // of a two-minute batch writes some 24 pages: its row and index
        // entries, its curve, its outbox message), the publisher reads each
        // message once. A cache of 64 pages holds a save with the pages above
        // it; SQLite's own 2 MiB would fill with what the check and retention
        // read once, and stay filled for the run.
        Exec(db, "PRAGMA cache_size = 64");
        const int version = SchemaVersion(db, path);
        const bool damaged = version < 0 || (check && !Healthy(db, path));
        if (damaged && attempt == 0) {
            store.reset();
            const std::string aside = MoveAside(path);
            if (movedAside) *movedAside = aside;
            continue;
        }
        if (damaged) store->Fail("integrity check");
        if (version > kSchemaVersion)
            throw TArchiveError("archive " + path.string() + ": of schema version " + std::to_string(version) +
                                    ", newer than this program's " + std::to_string(kSchemaVersion),
                                0, version);
        if (made) fs::permissions(path, fs::perms(0644), ec);
        // Set before the first table, so that freed pages can be given back.
        if (version == 0 && !Exec(db, "PRAGMA auto_vacuum = INCREMENTAL")) store->Fail("set up");
        // The log emptied at a close, and kept to 1 MiB when it restarts.
        if (!Exec(db, "PRAGMA journal_mode = WAL") || !Exec(db, "PRAGMA journal_size_limit = 1048576") ||
            !Exec(db, "PRAGMA synchronous = FULL"))
            store->Fail("set up");
        for (int v = version; v < kSchemaVersion; ++v) {
            const std::string step = "schema version " + std::to_string(v + 1);
            Transaction migration(db, path, step);
            // Another connection (the publisher's) may have taken the step.
            if (SchemaVersion(db, path) == v)
                store->Run(std::string(kMigrations[size_t(v)]) + "PRAGMA user_version = " + std::to_string(v + 1),
                           step);
            migration.Commit(step);
        }
        return store;
    }
}

std::unique_ptr<TStore> TStore::OpenForReading(const fs::path& path) {
    if (const std::string why = Unreadable(path); !why.empty())
        throw TArchiveError("archive " + path.string() + ": " + why);
    sqlite3* db = OpenHandle(path, SQLITE_OPEN_READONLY);
    std::unique_ptr<TStore> store(new TStore(db, path));
    sqlite3_busy_timeout(db, 2000);
    int version = SchemaVersion(db, path);
    if (version < 0 && WantsIndex(db)) {
        // Without an index no instrument has it open (a writer keeps one),
        // and without a log every batch is in the file: read it as it stands.
        const std::string index = path.string() + "-shm", log = path.string() + "-wal";
        std::error_code noIndex, noLog;
        const auto logSize = fs::file_size(log, noLog);
        if (fs::exists(index, noIndex) || (!noLog && logSize > 0))
            throw TArchiveError("archive " + path.string() + ": it is read with its write-ahead log " + log +
                                " and its index " + index + ", which this user may not open or make there");
        db = OpenHandle(Immutable(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        store.reset(new TStore(db, path));
        version = SchemaVersion(db, path);
    }
    if (version < 0) store->Fail("not an archive, or damaged");
    const bool hasTable = QueryInt(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'batches'", 0) != 0;
    if (version == 0 || !hasTable) throw TArchiveError("archive " + path.string() + ": not a batch archive");
    // An older version holds its batches as this one does.
    if (version > kSchemaVersion)
        throw TArchiveError("archive " + path.string() + ": of schema version " + std::to_string(version) +
                                ", this program reads version " + std::to_string(kSchemaVersion),
                            0, version);
    return store;
}

TStore::~TStore() {
    for (sqlite3_stmt* stmt : kept_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

void TStore::Fail(const std::string& what) { throw Failure(db_, path_, what); }

void TStore::Run(const std::string& sql, const std::string& what) {
    if (!Exec(db_, sql.c_str())) Fail(what);
}

std::vector<int64_t> TStore::Ids(const std::string& sql) {
    Statement s(db_, sql.c_str());
    std::vector<int64_t> ids;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) ids.push_back(s.Int(0));
    if (rc != SQLITE_DONE) Fail("choose old batches");
    return ids;
}

bool TArchiveError::Damaged() const { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

bool TStore::Save(const TBatchRecord& r) {
    Transaction save(db_, path_, "begin", &kept_);
    if (Prepared(db_, kept_, Sql::CountChange).Step() != SQLITE_DONE)
        Fail("count the change of batch " + std::to_string(r.id));
    Statement s = Prepared(db_, kept_, Sql::SaveBatch);
    // A column's parameter.
    const auto at = [](int column) { return column + 1; };
    s.Bind(at(kId), r.id);
    s.Bind(at(kStartMs), r.start.utcMs);
    s.Bind(at(kStartOffset), r.start.offsetMinutes);
    if (r.end) {
        s.Bind(at(kEndMs), r.end->utcMs);
        s.Bind(at(kEndOffset), r.end->offsetMinutes);
    }
    s.Bind(at(kClass), r.batchClass);
    s.Bind(at(kCodes), r.codes);
    s.Bind(at(kOrder), r.order);
    s.Bind(at(kRecipe), r.recipe);
    s.Bind(at(kState), r.state);
    s.Bind(at(kVolume), r.volume);
    s.Bind(at(kLevel), r.level);
    s.Bind(at(kTime1), r.time1);
    s.Bind(at(kTime2), r.time2);
    s.Bind(at(kRange), r.range);
    for (int w = 0; w < 3; ++w) {
        if (!r.results[w]) continue;
        const int c = at(kResult + kResultWidth * w);
        s.Bind(c, r.results[w]->text);
        s.Bind(c + 1, r.results[w]->value);
        s.Bind(c + 2, r.results[w]->seconds);
        s.Bind(c + 3, r.results[w]->taken ? 1 : 0);
    }
    s.Bind(at(kOutcome), std::string(OutcomeText(r.outcome)));
    s.Bind(at(kChartFull), r.chartFull ? 1 : 0);
    s.Bind(at(kRevision), r.revision);
    if (s.Step() != SQLITE_DONE) Fail("save batch " + std::to_string(r.id));
    Statement c = Prepared(db_, kept_, Sql::SaveCurve);
    c.Bind(1, r.id);
    c.BindBlob(2, EncodeSteps(r.steps));
    c.BindBlob(3, EncodeTicks(r.ticks));
    if (c.Step() != SQLITE_DONE) Fail("save the curve of batch " + std::to_string(r.id));
    bool queued = false;
    auto put = [&](Topic topic, const std::string& which, const std::string& payload) {
        Statement out = Prepared(db_, kept_, Sql::Queue);
        out.Bind(1, std::string(kTopicName[size_t(topic)]));
        out.Bind(2, r.id);
        out.Bind(3, which);
        out.Bind(4, payload);
        if (out.Step() != SQLITE_DONE) Fail("queue a message of batch " + std::to_string(r.id));
        queued = queued || sqlite3_changes(db_) != 0;
    };
    for (Which w : {T1, T2, T3})
        if (r.results[w]) put(Topic::Result, kWhichName[w], ResultJson(r, w));
    if (r.outcome != Outcome::Running) {
        // A later revision goes after the results it brings: the message of
        // an older one, sent or waiting, gives way to it.
        Statement older = Prepared(db_, kept_, Sql::DropOlderRevision);
        older.Bind(1, r.id);
        older.Bind(2, r.revision);
        if (older.Step() != SQLITE_DONE) Fail("queue a revision of batch " + std::to_string(r.id));
        put(Topic::Batch, "", std::to_string(r.revision));
    }
    save.Commit("commit batch " + std::to_string(r.id));
    return queued;
}

int TStore::MarkInterrupted() {
    Transaction mark(db_, path_, "begin", &kept_);
    Statement running(db_,
                      "SELECT id, start_ms, ticks FROM batches LEFT JOIN curves ON batch_id = id "
                      "WHERE outcome = 'running'");
    if (Prepared(db_, kept_, Sql::CountChange).Step() != SQLITE_DONE) Fail("count the change of running batches");
    Statement interrupted(db_,
                          "UPDATE batches SET outcome = 'interrupted', end_ms = ?2, end_offset = start_offset, "
                          "changed = (SELECT last FROM changes) WHERE id = ?1");
    // Ended now, so its record goes out like any other that ended.
    Statement queue(db_,
                    "INSERT INTO outbox (topic, batch_id, which, payload) "
                    "SELECT 'batch', id, '', revision FROM batches WHERE id = ?1 "
                    "ON CONFLICT (topic, batch_id, which) DO NOTHING");
    int marked = 0;
    int rc;
    while ((rc = running.Step()) == SQLITE_ROW) {
        // The last tick the curve kept; none (or a damaged curve): its start.
        std::vector<TTick> ticks;
        const uint32_t lastMs = DecodeTicks(running.Blob(2), ticks) && !ticks.empty() ? ticks.back().ms : 0;
        interrupted.Reset();
        interrupted.Bind(1, running.Int(0));
        interrupted.Bind(2, running.Int(1) + lastMs);
        if (interrupted.Step() != SQLITE_DONE) Fail("mark batch " + std::to_string(running.Int(0)) + " interrupted");
        queue.Reset();
        queue.Bind(1, running.Int(0));
        if (queue.Step() != SQLITE_DONE) Fail("queue the record of batch " + std::to_string(running.Int(0)));
        ++marked;
    }
    if (rc != SQLITE_DONE) Fail("find running batches");
    mark.Commit("commit interrupted batches");
    return marked;
}

TRetained TStore::RetainStep(const TRetention& rule) {
    // Free pages are given back a bounded number at a time, each its own
    // transaction (a file made without incremental vacuum cannot give them).
    constexpr int64_t kReclaimPages = 2560;
    TRetained step;
    auto checkpoint = [&] { Exec(db_, "PRAGMA wal_checkpoint(PASSIVE)"); };
    if (QueryInt(db_, "PRAGMA auto_vacuum") == 2 &&
        QueryInt(db_, "PRAGMA freelist_count") * 4 > QueryInt(db_, "PRAGMA page_count")) {
        Run("PRAGMA incremental_vacuum(" + std::to_string(kReclaimPages) + ")", "give back free pages");
        checkpoint();
        step.more = true;
        return step;
    }
    const std::string unsent = "(SELECT batch_id FROM outbox WHERE sent = 0)";
    const int64_t cutoff = rule.nowUtcMs - int64_t{rule.keepDays} * 86'400'000;
    std::vector<int64_t> ids = Ids("SELECT id FROM batches WHERE start_ms < " + std::to_string(cutoff) +
                                   " AND outcome <> 'running'" + (rule.keepUnsent ? " AND id NOT IN " + unsent : "") +
                                   " ORDER BY start_ms, id LIMIT " + std::to_string(kRetainStep));
    if (ids.empty() && DataBytes() > rule.maxBytes) {
        // Oldest first, a slice at a time, while the data is over its bound.
        const int64_t count = QueryInt(db_, "SELECT count(*) FROM batches WHERE outcome <> 'running'");
        const int64_t slice = std::clamp<int64_t>(count / 100, 1, kRetainStep);
        ids = Ids("SELECT id FROM batches WHERE outcome <> 'running' ORDER BY start_ms, id LIMIT " +
                  std::to_string(slice));
    }
    if (ids.empty()) return step;
    std::string list;
    for (const int64_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    list = "(" + list + ")";
    if (rule.keepUnsent)
        step.unpublished = int(QueryInt(
            db_, ("SELECT count(*) FROM outbox WHERE topic = 'batch' AND sent = 0 AND batch_id IN " + list).c_str()));
    Transaction remove(db_, path_, "remove old batches", &kept_);
    Run("DELETE FROM curves WHERE batch_id IN " + list + "; DELETE FROM outbox WHERE batch_id IN " + list +
            (rule.keepUnsent ? " AND (sent = 1 OR topic = 'batch')" : "") + "; DELETE FROM batches WHERE id IN " + list,
        "remove old batches");
    remove.Commit("remove old batches");
    step.removed = int(ids.size());
    Run("PRAGMA incremental_vacuum", "give back free pages");
    checkpoint();
    step.more = true;
    return step;
}

std::vector<TOutboxMessage> TStore::Unsent(int64_t afterSeq, int limit) {
    Statement s = Prepared(db_, kept_, Sql::Unsent);
    s.Bind(1, afterSeq);
    s.Bind(2, limit);
    std::vector<TOutboxMessage> out;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        out.push_back({s.Int(0), s.Text(1) == kTopicName[size_t(Topic::Batch)] ? Topic::Batch : Topic::Result, s.Int(2),
                       s.Text(3), s.Text(4)});
    if (rc != SQLITE_DONE) Fail("read the outbox");
    for (TOutboxMessage& m : out) {
        if (m.topic != Topic::Batch) continue;
        const auto record = Batch(m.batchId, true);
        m.payload = record ? RecordJson(*record, true) : std::string();
    }
    return out;
}

void TStore::MarkSent(const std::vector<int64_t>& seqs) {
    Transaction mark(db_, path_, "begin", &kept_);
    Statement s = Prepared(db_, kept_, Sql::MarkSent);
    for (const int64_t seq : seqs) {
        s.Reset();
        s.Bind(1, seq);
        if (s.Step() != SQLITE_DONE) Fail("mark message " + std::to_string(seq) + " sent");
    }
    mark.Commit("commit sent messages");
}

void TStore::MarkWithoutWaiting() {
    if (!Exec(db_, "PRAGMA synchronous = NORMAL")) Fail("commit without waiting for the disk");
}

int64_t TStore::LastId() {
    // SQLite keeps the highest id of an AUTOINCREMENT table in sqlite_sequence even after its rows
    // are deleted. With batches 1 to 40 all removed, max(id) gives 0 and the sequence still gives
    // 40, so old ids are not handed out again.
    return std::max(QueryInt(db_, "SELECT seq FROM sqlite_sequence WHERE name = 'batches'", 0),
                    QueryInt(db_, "SELECT max(id) FROM batches", 0));
}

void TStore::GoOnFrom(int64_t lastId) {
    if (lastId <= LastId()) return;
    // The sequence SQLite keeps for the AUTOINCREMENT of batches.
    const std::string what = "go on from id " + std::to_string(lastId);
    Transaction goOn(db_, path_, what, &kept_);
    Run("DELETE FROM sqlite_sequence WHERE name = 'batches'; INSERT INTO sqlite_sequence (name, seq) VALUES "
        "('batches', " +
            std::to_string(lastId) + ")",
        what);
    goOn.Commit(what);
}

int64_t TStore::DataBytes() {
    // Free pages are left out, so this falls as soon as Retain deletes, without waiting for a
    // vacuum. With 1,000 pages, 200 of them free, of 4,096 bytes each, the answer is 3,276,800.
    return (QueryInt(db_, "PRAGMA page_count") - QueryInt(db_, "PRAGMA freelist_count")) *
           QueryInt(db_, "PRAGMA page_size");
}

int TStore::Version() {
    const int version = SchemaVersion(db_, path_);
    if (version < 0) Fail("read the schema version");
    return version;
}

std::string TStore::Select() { return SelectBatches(Version()); }

std::optional<TBatchRecord> TStore::Batch(int64_t id, bool withCurve) {
    Statement s =
        Version() < 3 ? Statement(db_, (Select() + " WHERE id = ?").c_str()) : Prepared(db_, kept_, Sql::BatchById);
    s.Bind(1, id);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) Fail("read batch " + std::to_string(id));
    TBatchRecord r;
    ReadRow(s, r);
    if (withCurve) {
        Statement c = Prepared(db_, kept_, Sql::Curve);
        c.Bind(1, id);
        const int crc = c.Step();
        if (crc == SQLITE_ROW) {
            if (!DecodeSteps(c.Blob(0), r.steps) || !DecodeTicks(c.Blob(1), r.ticks))
                throw TArchiveError("archive " + path_.string() + ": the curve of batch " + std::to_string(id) +
                                    " is damaged");
        } else if (crc != SQLITE_DONE) {
            Fail("read the curve of batch " + std::to_string(id));
        }
    }
    return r;
}

std::string ContainsPattern(std::string_view text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

std::vector<TBatchRecord> TStore::List(const TFilter& f) { return Listed(f, std::nullopt); }

int64_t TStore::LastChange() { return Version() < 3 ? 0 : QueryInt(db_, "SELECT last FROM changes", 0); }

std::vector<TBatchRecord> TStore::ListChanged(const TFilter& f, int64_t afterChange) {
    // An archive before change numbers: nothing changed since anyone looked.
    if (Version() < 3) return {};
    return Listed(f, afterChange);
}

std::vector<TBatchRecord> TStore::Listed(const TFilter& f, std::optional<int64_t> afterChange) {
    // Those changed since are few: found by their change number, not by a
    // walk over the filter's batches.
    const std::string from = afterChange ? " INDEXED BY batches_changed" : "";
    const std::string where = Where(f) + (afterChange ? " AND changed > ?5" : "");
    Statement s(db_, (Select() + from + where + " ORDER BY start_ms, id").c_str());
    BindFilter(s, f);
    if (afterChange) s.Bind(5, *afterChange);
    // Counted first, so that a year's batches are laid out once, never moved.
    Statement count(db_, ("SELECT count(*) FROM batches" + from + where).c_str());
    BindFilter(count, f);
    if (afterChange) count.Bind(5, *afterChange);
    std::vector<TBatchRecord> out;
    if (count.Step() == SQLITE_ROW) out.reserve(size_t(count.Int(0)));
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) ReadRow(s, out.emplace_back());
    if (rc != SQLITE_DONE) Fail("list batches");
    return out;
}

namespace {

// COUNT values, their SUM and SUMOFSQUARES, MIN and MAX as a summary.
TSummary Summary(int64_t count, int64_t sum, double sumOfSquares, int64_t min, int64_t max) {
    TSummary summary{count, 0, std::nullopt, min, max};
    // An empty group keeps a mean of 0 and no deviation, and avoids dividing by zero.
    if (count == 0) return summary;
    const double n = double(count);
    summary.mean = double(sum) / n;
    // Works from the sums alone, with no second pass over the values: 2, 4 and 6 have sum 12,
    // squares 56 and mean 4, so (56 - 48) / 2 = 4 and the deviation is 2. Rounding can push the
    // difference slightly below zero for nearly equal values; the max keeps the root from becoming
    // NaN.
    if (count > 1) summary.deviation = std::sqrt(std::max(0.0, (sumOfSquares - double(sum) * summary.mean) / (n - 1)));
    return summary;
}

// The key of each grouping but the periods'.
constexpr std::array<const char*, 4> kGroupKey = {"''", "recipe", "class", "order_code"};

}  // namespace

// Discharged batches as Discharged() tells them.
std::vector<TGroupStats> TStore::Stats(const TFilter& f, GroupBy by) {
    std::vector<TPeriod> periods;
    if (ByPeriod(by)) {
        Statement extent(db_, ("SELECT min(start_ms), max(start_ms) FROM batches" + Where(f)).c_str());
        BindFilter(extent, f);
        if (extent.Step() != SQLITE_ROW) Fail("count batches");
        if (extent.IsNull(0)) return {};
        periods = LocalPeriods(by, f.shifts, extent.Int(0), extent.Int(1));
    }
    const PeriodFunction period(db_, periods);
    const std::string key = ByPeriod(by) ? std::string(PeriodFunction::kName) + "(start_ms)" : kGroupKey[size_t(by)];
    std::string sql = "SELECT " + key +
                      ", count(*), sum(outcome = 'discharged' OR t2 IS NOT NULL), sum(coalesce(t1_value > level, 0) OR "
                      "coalesce(t2_value > level, 0) OR coalesce(t3_value > level, 0))";
    for (const char* t : {"t1", "t2", "t3"}) {
        const std::string v = std::string(t) + "_value", s = std::string(t) + "_seconds";
        sql += ", count(" + v + ")";
        for (const std::string& q : {v, s})
            sql += ", sum(" + q + "), total(" + q + " * " + q + "), min(" + q + "), max(" + q + ")";
        sql += ", sum(" + v + " > level)";
    }
    sql += " FROM batches" + Where(f) + " GROUP BY 1 ORDER BY 1";
    Statement s(db_, sql.c_str());
    BindFilter(s, f);
    std::vector<TGroupStats> out;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        TGroupStats& g = out.emplace_back();
        g.group = ByPeriod(by) ? periods[size_t(s.Int(0))].name : s.Text(0);
        g.batches = s.Int(1);
        g.discharged = s.Int(2);
        g.above = s.Int(3);
        for (int w = 0; w < 3; ++w) {
            const int c = 4 + 10 * w;
            const int64_t count = s.Int(c);
            g.results[w].value = Summary(count, s.Int(c + 1), s.Real(c + 2), s.Int(c + 3), s.Int(c + 4));
            g.results[w].seconds = Summary(count, s.Int(c + 5), s.Real(c + 6), s.Int(c + 7), s.Int(c + 8));
            g.results[w].above = s.Int(c + 9);
        }
    }
    if (rc != SQLITE_DONE) Fail("count batches");
    return out;
}

}  // namespace archive
