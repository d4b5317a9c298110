// The batch archive's SQLite database: one file in WAL mode, its schema kept
// by a version number (PRAGMA user_version) and migrated forward, never
// dropped. Batches in one table, their curves in another, so that listing
// and statistics never read a curve.
#pragma once

#include "archive/outbox.h"
#include "archive/record.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace archive {

// The schema version this build writes and reads.
inline constexpr int kSchemaVersion = 3;

// Any failure of the database: a message that names the file and the cause,
// and SQLite's primary result code where SQLite gave one.
class TArchiveError : public std::runtime_error {
public:
    explicit TArchiveError(const std::string& what, int code = 0) : std::runtime_error(what), code(code) {}
    int code;
    // The file is not a database, or is one no longer whole.
    bool Damaged() const;
};

// What a listing selects; each empty part selects everything.
struct TFilter {
    std::optional<int64_t> sinceUtcMs;  // start at or after
    std::optional<int64_t> untilUtcMs;  // start before
    std::optional<std::string> recipe;
    std::optional<std::string> order;
};

// What Stats groups batches by: all in one group, or by recipe, class,
// order, or the day of the start at the batch's own offset.
enum class GroupBy { All, Recipe, Class, Order, Day };

// One quantity over the batches of a group that have it.
struct TSummary {
    int64_t count = 0;
    double mean = 0;
    std::optional<double> deviation;  // the sample standard deviation, from two on
    int64_t min = 0, max = 0;         // meaningful from one on
};

struct TResultStats {
    TSummary value, seconds;
    int64_t above = 0;  // results above their class's threshold level
};

struct TGroupStats {
    std::string group;  // the recipe, class, order or day (YYYY-MM-DD); empty for All
    int64_t batches = 0, discharged = 0;
    int64_t above = 0;                    // batches with at least one result above the level
    std::array<TResultStats, 3> results;  // T1, T2, T3
};

class TStore final : public TOutbox {
public:
    // For the instrument: opens PATH for writing, making it and its folder
    // (0755, the file 0644) when missing. A file that fails its integrity
    // check is moved aside as "<name>.corrupt-<date>" and a new one made;
    // MOVEDASIDE then names where it went. CHECK false skips the check (a
    // file opened again after a passing fault). Throws TArchiveError.
    static std::unique_ptr<TStore> OpenForWriting(const std::filesystem::path& path, std::string* movedAside = nullptr,
                                                  bool check = true);
    // For the engineer: opens PATH read-only; never writes, never waits for
    // the instrument. Throws TArchiveError for a missing file, one of another
    // schema version, or one that is not an archive.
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
    // was sent or not.
    void Save(const TBatchRecord& record);
    // Marks every batch still running as interrupted, ending it at its last
    // tick; answers how many.
    int MarkInterrupted();
    // Removes batches started before KEEPDAYS days before NOWUTCMS, then the
    // oldest until the data takes at most MAXBYTES, with the records' unsent
    // messages and the sent results of the batches removed; answers how many
    // batches went.
    int Retain(int64_t nowUtcMs, int keepDays, int64_t maxBytes);
    std::vector<TOutboxMessage> Unsent(int64_t afterSeq, int limit) override;
    // In one transaction.
    void MarkSent(const std::vector<int64_t>& seqs) override;
    // The highest id ever given, 0 for a new archive.
    int64_t LastId();

    // Reading.
    std::optional<TBatchRecord> Batch(int64_t id, bool withCurve);
    // The batches FILTER selects, by start, without their curves.
    std::vector<TBatchRecord> List(const TFilter& filter);
    // Each save and each mark of batches takes the next change number; this
    // is the last one given (0 for an archive before schema version 3).
    int64_t LastChange();
    // Those of them saved or marked after change AFTERCHANGE: what a reader
    // that read LastChange() before it last looked has not seen yet, new
    // batches and changed ones alike.
    std::vector<TBatchRecord> ListChanged(const TFilter& filter, int64_t afterChange);
    // The groups of the batches FILTER selects, in the order of their keys,
    // counted in the database without reading a curve.
    std::vector<TGroupStats> Stats(const TFilter& filter, GroupBy by);
    // Bytes the batches take (pages in use).
    int64_t DataBytes();

    sqlite3* Handle() { return db_; }

private:
    TStore(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
    [[noreturn]] void Fail(const std::string& what);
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
};

}  // namespace archive
