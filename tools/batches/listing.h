// list and stats, wherever the batches come from: the archive (commands.h)
// or the plant-wide database (database.h), one code path for both through
// the one interface of a store of batches (archive/queries.h).
#pragma once

#include "archive/queries.h"
#include "archive/record.h"
#include "tools/batches/csvdialect.h"
#include "tools/batches/options.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace batches {

// How a listing is written: its format; with WIDE the columns of
// kWideColumns after those of kBatchColumns (table and CSV); CSV in DIALECT.
struct TListForm {
    Format format = Format::Table;
    bool wide = false;
    TCsvDialect dialect;
};
// --format, --wide and --dialect; throws TUsageError.
TListForm ListFormOf(const Args& args);

// Opens the store the command line names; called once the command line has
// been checked. Throws what keeps the store from being read.
using OpenSource = std::function<std::unique_ptr<archive::TBatchSource>()>;

// What a command does with ARGS, written to OUT, on the store OPEN opens
// once ARGS passed; its exit code. Throws TUsageError, or what keeps the
// store from being read. Each program runs a command on the store its
// command line names (OnArchive here; OnStore, database.h, with --database).
using VerbBody = int(const Args& args, std::ostream& out, const OpenSource& open);
VerbBody List, Show, Stats;

template <VerbBody* Body>
int OnArchive(const Args& args, std::ostream& out, std::ostream& err) {
    return Body(args, out, [&] { return OpenArchive(args, err); });
}

// The batch ID (with its curve) that a command line names on SOURCE, or
// nothing: in the plant-wide database ids are each instrument's own, so
// that CLIENT (--client) names the instrument, and without it the id alone
// names the batch of the one client that has it. Throws TUsageError when
// several have it, naming them.
std::optional<archive::TClientRecord> NamedBatch(archive::TBatchSource& source, int64_t id,
                                                 const std::optional<std::string>& client);

// Batches and, in the same order, the client of each.
struct TListed {
    std::vector<archive::TBatchRecord> records;
    std::vector<std::string> clients;
};
TListed Listed(std::vector<archive::TClientRecord> batches);

// The listing's rows in FORM; with CLIENTS (the database's listing) each
// row starts with the instrument it came from.
void WriteList(const std::vector<archive::TBatchRecord>& records, const std::vector<std::string>* clients,
               const TListForm& form, std::ostream& out);

// stats --by: the groups' name and how the store forms them.
struct TGrouping {
    std::string_view name;
    archive::GroupBy by;
};
// --by; throws TUsageError for an unknown grouping.
TGrouping GroupingOf(const Args& args);
// The results' names in the listings' columns and JSON members, as
// archive::kWhichName in lower case.
inline constexpr std::array<const char*, 3> kResultKeys = {"t1", "t2", "t3"};
// VALUE with two decimals and a point, as the listings and reports write
// means, deviations and limits.
std::string Fixed(double value);
// A summary's mean, deviation, min and max as cells, the mean and the
// deviation with two decimals; empty where there is none.
std::vector<std::string> SummaryCells(const archive::TSummary& s);
// The groups in FORMAT, CSV in DIALECT.
void WriteStats(const std::vector<archive::TGroupStats>& groups, const TGrouping& grouping, Format format,
                std::ostream& out, const TCsvDialect& dialect = {});

}  // namespace batches
