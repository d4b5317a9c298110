// What list and stats write, wherever the batches come from: the archive
// (list.cpp, stats.cpp) or the plant-wide database (database.h).
#pragma once

#include "archive/record.h"
#include "archive/store.h"
#include "tools/batches/csvdialect.h"
#include "tools/batches/options.h"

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
// The filter of ARGS, with the shifts where GROUPING is by shift.
archive::TFilter StatsFilterOf(const Args& args, const TGrouping& grouping);
// The groups in FORMAT, CSV in DIALECT.
void WriteStats(const std::vector<archive::TGroupStats>& groups, const TGrouping& grouping, Format format,
                std::ostream& out, const TCsvDialect& dialect = {});

}  // namespace batches
