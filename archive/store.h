// The batch archive's SQLite database: one file in WAL mode, its schema kept
// by a version number (PRAGMA user_version) and migrated forward, never
// dropped. Batches in one table, their curves in another, so that listing
// and statistics never read a curve.
#pragma once

#include "archive/outbox.h"
#include "archive/queries.h"
#include "archive/record.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace archive {

// The schema version this build writes and reads.
inline constexpr int kSchemaVersion = 3;

// Any failure of the database: a message that names the file and the cause,
// and SQLite's primary result code where SQLite gave one.
class TArchiveError : public std::runtime_error {
public:
    explicit TArchiveError(const std::string& what, int code = 0, int newerSchema = 0)
        : std::runtime_error(what), code(code), newerSchema(newerSchema) {}
    int code;
    int newerSchema;  // the file's schema version where it is newer than this program's, else 0
    // The file is not a database, or is one no longer whole.
    bool Damaged() const;
};

// Where the instrument keeps its archive, relative to its working folder,
// unless its configuration names another; what the engineer's programs read
// when not told.
inline constexpr char kDefaultPath[] = "data/batches.db";

// Where this program keeps its batches when the archive at PATH is of a
// newer schema version (a newer build ran before this one): beside it, named
// for this program's version, "batches.db" -> "batches.schema2.db".
std::filesystem::path OwnSchemaPath(const std::filesystem::path& path);

// What opening for writing found.
struct TOpenNotes {
    // A file that failed its integrity check, moved aside under this name.
    std::string movedAside;
    // The archive asked for, of a newer schema, left untouched; the store
    // opened is then OwnSchemaPath of it. Its highest id, so that ids go on.
    std::filesystem::path newer;
    int64_t newerLastId = 0;
};

// What retention keeps.
struct TRetention {
    int64_t nowUtcMs = 0;
    int keepDays = 730;
    int64_t maxBytes = 0;  // of data (pages in use)
    // A publisher sends the outbox: a batch whose record or results it has
    // not sent is kept unless MAXBYTES forces it out. Without one, nothing
    // reads the outbox and a batch goes with all its messages.
    bool keepUnsent = false;
};

// What one step of retention did.
struct TRetained {
    int removed = 0;      // batches
    int unpublished = 0;  // of them, batches whose record was not yet sent
    bool more = false;    // a further step is due
};

class TStore final : public TOutbox, public TBatchSource {
public:
    // For the instrument: opens PATH for writing, making it and its folder
    // (0755, the file 0644) when missing. A file that fails its integrity
    // check is moved aside as "<name>.corrupt-<date>" and a new one made.
    // A file of a newer schema is left untouched and OwnSchemaPath(PATH)
    // opened in its place. NOTES then say so. CHECK false skips the check (a
    // file opened again after a passing fault). A file this process may only
    // read is refused. Throws TArchiveError.
    static std::unique_ptr<TStore> OpenForWriting(const std::filesystem::path& path, TOpenNotes* notes = nullptr,
                                                  bool check = true);
    // For the engineer: opens PATH read-only; never writes, never waits for
    // the instrument, also reads it in a folder this user may not write.
    // Throws TArchiveError naming the cause for a file that is missing, not
    // readable by this user, a folder, of another schema version, or not an
    // archive.
    static std::unique_ptr<TStore> OpenForReading(const std::filesystem::path& path);
    ~TStore();
    TStore(const TStore&) = delete;
    TStore& operator=(const TStore&) = delete;

    // Writing. Save stores the whole record under its id, replacing what
    // that id held, curve included, in one transaction (a running batch has
    // no end); in the same transaction the outbox gains each result the
    // record holds and, once the batch ended, its record. A result is added
    // once: saved again, one not yet sent takes the newer content, one sent
    // stays sent. A batch's message is its record as the archive holds it
    // when sent; a higher revision of an ended record is queued anew, after
    // its results, in place of the older revision's message, whether that
    // was sent or not. True when a message waits that did not before the
    // save, or waits changed.
    bool Save(const TBatchRecord& record);
    // Marks every batch still running as interrupted, ending it at its last
    // tick; answers how many.
    int MarkInterrupted();
    // One step of retention: removes up to kRetainStep batches started
    // before KEEPDAYS days before NOWUTCMS or, once none is left, the oldest
    // while the data takes more than MAXBYTES; running batches stay. A batch
    // goes with its curve, its record's message and its sent results (its
    // unsent results are kept for the publisher: they hold all they say).
    // Each step is one transaction, after which the freed pages are given
    // back to the file system and the write-ahead log is checkpointed, so
    // that the log stays small whatever the archive's size and a stop
    // between steps loses nothing. A step also gives back free pages when
    // they exceed a quarter of the file (a stop before that left them).
    TRetained RetainStep(const TRetention& rule);
    static constexpr int kRetainStep = 200;
    std::vector<TOutboxMessage> Unsent(int64_t afterSeq, int limit) override;
    // In one transaction.
    void MarkSent(const std::vector<int64_t>& seqs) override;
    // For the publisher's own connection: its commits (the marks of
    // MarkSent) return without waiting for the disk. The next commit that
    // waits (the writer's next save) or the system's writeback takes them
    // there; a power cut may lose the last marks, never the file or a
    // record, and a mark lost sends its message again, as QoS 1 allows.
    void MarkWithoutWaiting();
    // The highest id ever given, 0 for a new archive.
    int64_t LastId();
    // Ids given from now on go on from LASTID at least, kept in the file
    // for later runs too.
    void GoOnFrom(int64_t lastId);

    // Reading. Batches, Stats and Batch of a client as every store of
    // batches answers them (queries.h): the archive's own batches have no
    // client, and a client named finds none.
    bool NamesClients() const override { return false; }
    std::vector<TClientRecord> Batches(const TFilter& filter) override;
    std::optional<TBatchRecord> Batch(const std::string& client, int64_t id) override;
    std::optional<TBatchRecord> Batch(int64_t id, bool withCurve);
    // The batches FILTER selects, by start, without their curves.
    std::vector<TBatchRecord> List(const TFilter& filter);
    // Each save and each mark of batches takes the next change number; this
    // is the last one given (0 for an archive before schema version 3).
    int64_t LastChange() override;
    // Those of them saved or marked after change AFTERCHANGE: what a reader
    // that read LastChange() before it last looked has not seen yet, new
    // batches and changed ones alike.
    std::vector<TBatchRecord> ListChanged(const TFilter& filter, int64_t afterChange);
    std::vector<TClientRecord> BatchesChanged(const TFilter& filter, int64_t afterChange) override;
    std::vector<std::string> ClientsOf(int64_t id) override;
    // The groups of the batches FILTER selects, in the order of their keys,
    // counted in the database without reading a curve.
    std::vector<TGroupStats> Stats(const TFilter& filter, GroupBy by) override;
    // Bytes the batches take (pages in use).
    int64_t DataBytes();

    sqlite3* Handle() { return db_; }
    // The file open.
    const std::filesystem::path& Path() const { return path_; }

private:
    TStore(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
    static std::unique_ptr<TStore> OpenFile(const std::filesystem::path& path, std::string* movedAside, bool check);
    [[noreturn]] void Fail(const std::string& what);
    // Runs SQL; on failure throws, naming WHAT and the failure's own cause.
    void Run(const std::string& sql, const std::string& what);
    std::vector<int64_t> Ids(const std::string& sql);
    // "SELECT <a record's columns> FROM batches", as the file's schema
    // version holds them (a reader's file may be migrated while it is open).
    std::string Select();
    // The file's schema version now; throws where it cannot be read.
    int Version();
    // The batches FILTER selects, by start; with AFTERCHANGE only those
    // changed after it (schema version 3 on).
    std::vector<TBatchRecord> Listed(const TFilter& filter, std::optional<int64_t> afterChange);
    sqlite3* db_;
    std::filesystem::path path_;
    std::vector<sqlite3_stmt*> kept_;  // the statements prepared once (store.cpp), finalized at the close
};

}  // namespace archive
