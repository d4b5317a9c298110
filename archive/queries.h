// What the engineer's programs ask of a store of batches, an instrument's
// archive (store.h) or the plant-wide database (plantdb/pgstore.h): which
// batches, their statistics, and the one interface both stores answer
// through, so that a command runs the same code on either.
#pragma once

#include "archive/record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

// What a listing selects; each empty part selects everything.
struct TFilter {
    std::optional<int64_t> sinceUtcMs;  // start at or after
    std::optional<int64_t> untilUtcMs;  // start before
    std::optional<std::string> recipe;
    std::optional<std::string> order;
    // Recipe and order: the text anywhere in them, ASCII letters matched
    // whatever their case; else all of it, exactly.
    bool partial = false;
    std::optional<int32_t> batchClass;
    std::optional<Outcome> outcome;
    bool above = false;  // only batches with a result above their class's threshold level
    // The instrument a batch came from: the plant-wide database's; an
    // archive holds one instrument's batches.
    std::optional<std::string> client;
    // With GroupBy::Shift, the shifts' starts in minutes after local
    // midnight (periods.h; empty: 06:00, 14:00, 22:00).
    std::vector<int> shifts;
};

// The LIKE pattern, with '\\' its escape, that matches TEXT anywhere in a
// text: TEXT's own '%', '_' and '\\' stand for themselves.
std::string ContainsPattern(std::string_view text);

// What Stats groups batches by: all in one group, or by recipe, class,
// order, or the local day, ISO week, month or shift of the start, in the
// time zone of this process (periods.h).
enum class GroupBy { All, Recipe, Class, Order, Day, Week, Month, Shift };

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
    std::string group;  // the recipe, class, order or period's name (periods.h); empty for All
    int64_t batches = 0, discharged = 0;
    int64_t above = 0;                    // batches with at least one result above the level
    std::array<TResultStats, 3> results;  // T1, T2, T3
};

// A batch record and the instrument it came from: the publisher's client
// id, empty in an instrument's own archive.
struct TClientRecord {
    std::string client;
    TBatchRecord record;
};

// A store of batches as the engineer's programs read it.
class TBatchSource {
public:
    virtual ~TBatchSource() = default;

    // Whether it keeps the batches of several instruments, each under its
    // client (the plant-wide database), rather than one instrument's own.
    virtual bool NamesClients() const = 0;
    // The batches FILTER selects, by start (then client), without their curves.
    virtual std::vector<TClientRecord> Batches(const TFilter& filter) = 0;
    // The groups of the batches FILTER selects, in the order of their keys,
    // counted in the store without reading a curve.
    virtual std::vector<TGroupStats> Stats(const TFilter& filter, GroupBy by) = 0;
    // Batch ID of CLIENT with its curve, or nothing.
    virtual std::optional<TBatchRecord> Batch(const std::string& client, int64_t id) = 0;
    // The clients that have a batch ID, in their order; ids are each
    // instrument's own, so that several may.
    virtual std::vector<std::string> ClientsOf(int64_t id) = 0;

    // Following the store while batches come and change: a mark of the
    // store's last change, found without reading its batches, and the
    // batches FILTER selects that changed after AFTERCHANGE, a mark it gave
    // before (0: every batch). A reader that reads the mark before it reads
    // the changes misses none; it may be given a batch again unchanged.
    virtual int64_t LastChange() = 0;
    virtual std::vector<TClientRecord> BatchesChanged(const TFilter& filter, int64_t afterChange) = 0;
};

}  // namespace archive
