// stats: per group of batches the count, how many were discharged, and for
// T1, T2 and T3 the spread of the value and of the seconds.
#include "archive/jsonwriter.h"
#include "tools/batches/capability.h"
#include "tools/batches/csv.h"
#include "tools/batches/listing.h"
#include "tools/batches/settings.h"
#include "tools/batches/texttable.h"

#include <cstdio>

namespace batches {

namespace {

// The names --by accepts. GroupBy::All is not among them, as it stands for --by not being given.
// The message in GroupingOf spells the names out again and must be kept in step.
constexpr TGrouping kGroupings[] = {{"recipe", archive::GroupBy::Recipe}, {"class", archive::GroupBy::Class},
                                    {"order", archive::GroupBy::Order},   {"day", archive::GroupBy::Day},
                                    {"week", archive::GroupBy::Week},     {"month", archive::GroupBy::Month},
                                    {"shift", archive::GroupBy::Shift}};

std::string GroupName(const archive::TGroupStats& g, const TGrouping& grouping) {
    return grouping.by == archive::GroupBy::All ? "all" : g.group;
}

// The header and the rows are built by loops in the same order and must change together. Each
// result takes ten columns: its count, mean, sd, min and max of the value, the same four of the
// seconds, and how many lie above.
void WriteCsv(const std::vector<archive::TGroupStats>& groups, const TGrouping& grouping, std::ostream& out,
              const TCsvDialect& dialect) {
    std::vector<std::string> header = {std::string(grouping.name), "batches", "discharged", "above"};
    for (const char* t : kResultKeys) {
        header.push_back(std::string(t) + "_count");
        for (const char* q : {"value", "seconds"})
            for (const char* s : {"mean", "sd", "min", "max"}) header.push_back(std::string(t) + "_" + q + "_" + s);
        header.push_back(std::string(t) + "_above");
    }
    out << CsvStart(dialect) << CsvRow(header, {}, dialect.form);
    // One kind per column, numbers unless set otherwise; the header's size gives the length, so
    // added columns are covered.
    std::vector<CsvKind> kinds(header.size(), CsvKind::Number);
    kinds.front() = CsvKind::Text;  // the group: a recipe or an order
    for (const archive::TGroupStats& g : groups) {
        std::vector<std::string> row = {GroupName(g, grouping), std::to_string(g.batches), std::to_string(g.discharged),
                                        std::to_string(g.above)};
        // The results are taken in their own order, which must be that of kResultKeys for the
        // cells to stand under their names.
        for (const archive::TResultStats& r : g.results) {
            row.push_back(std::to_string(r.value.count));
            for (const archive::TSummary* s : {&r.value, &r.seconds})
                for (std::string& cell : SummaryCells(*s)) row.push_back(std::move(cell));
            row.push_back(std::to_string(r.above));
        }
        out << CsvRow(row, kinds, dialect.form);
    }
}

// Each group takes three lines, one for each of T1, T2 and T3, with fifteen cells to match the
// header.
void WriteTable(const std::vector<archive::TGroupStats>& groups, const TGrouping& grouping, std::ostream& out) {
    TTextTable table({std::string(grouping.name), "batches", "discharged", "above", "", "n", "mean", "sd", "min", "max",
                      "s mean", "s sd", "s min", "s max", "above"});
    for (const archive::TGroupStats& g : groups) {
        for (int w = 0; w < 3; ++w) {
            const archive::TResultStats& r = g.results[w];
            // Four empty cells hold the place of the group's name and counts on the second and
            // third line, so that the result's name stays in the fifth column.
            std::vector<std::string> row(4);
            if (w == 0)
                row = {GroupName(g, grouping), std::to_string(g.batches), std::to_string(g.discharged),
                       std::to_string(g.above)};
            row.push_back(archive::kWhichName[w]);
            row.push_back(std::to_string(r.value.count));
            for (const archive::TSummary* s : {&r.value, &r.seconds})
                for (std::string& cell : SummaryCells(*s)) row.push_back(std::move(cell));
            row.push_back(std::to_string(r.above));
            table.Add(std::move(row));
        }
    }
    table.Write(out);
}

// S as the value of the member KEY: null where it counts nothing.
void PutSummary(archive::TJsonWriter& json, std::string_view key, const archive::TSummary& s) {
    // The key is written first because each way on from here writes exactly one value for it. A
    // summary that counts something but has no deviation gives an object whose "sd" is null.
    json.Key(key);
    if (s.count == 0) {
        json.Null();
        return;
    }
    json.BeginObject().Key("mean").Number(s.mean).Key("sd");
    if (s.deviation) json.Number(*s.deviation);
    else json.Null();
    json.Key("min").Number(s.min).Key("max").Number(s.max).EndObject();
}

// One object per group in a single array; without groups the array is empty. Means and deviations
// go in as numbers and do not pass through Fixed, so they are not rounded to two decimals here.
void WriteJson(const std::vector<archive::TGroupStats>& groups, const TGrouping& grouping, std::ostream& out) {
    archive::TJsonWriter json;
    json.BeginLinedArray();
    for (const archive::TGroupStats& g : groups) {
        json.BeginObject().Key("by").String(grouping.name).Key("group").String(GroupName(g, grouping));
        json.Key("batches").Number(g.batches).Key("discharged").Number(g.discharged).Key("above").Number(g.above);
        for (int w = 0; w < 3; ++w) {
            const archive::TResultStats& r = g.results[w];
            json.Key(kResultKeys[w]).BeginObject().Key("count").Number(r.value.count);
            PutSummary(json, "value", r.value);
            PutSummary(json, "seconds", r.seconds);
            json.Key("above").Number(r.above).EndObject();
        }
        json.EndObject();
    }
    out << json.EndArray().Text() << "\n";
}

}  // namespace

// Two decimals, padded with zeros: 2.5 gives "2.50". Means, deviations and the report's volumes
// share this form.
std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Mean, sd, min and max, in this order: the column headings rely on it, and RecipeStats picks
// cells by place. There are four cells in any case, so rows keep their length; a summary without a
// count gives empty cells, not zeros, and a missing deviation leaves only the sd empty.
std::vector<std::string> SummaryCells(const archive::TSummary& s) {
    if (s.count == 0) return {"", "", "", ""};
    return {Fixed(s.mean), s.deviation ? Fixed(*s.deviation) : "", std::to_string(s.min), std::to_string(s.max)};
}

TGrouping GroupingOf(const Args& args) {
    const auto by = args.Value(kByOption.name);
    if (!by) return {"all", archive::GroupBy::All};
    for (const TGrouping& g : kGroupings)
        if (g.name == *by) return g;
    throw TUsageError("unknown --by '" + *by + "': give recipe, class, order, day, week, month or shift");
}

void WriteStats(const std::vector<archive::TGroupStats>& groups, const TGrouping& grouping, Format format,
                std::ostream& out, const TCsvDialect& dialect) {
    if (format == Format::Json) WriteJson(groups, grouping, out);
    else if (format == Format::Csv) WriteCsv(groups, grouping, out, dialect);
    else WriteTable(groups, grouping, out);
}

// The filter of ARGS, with the shifts where GROUPING is by shift.
static archive::TFilter StatsFilterOf(const Args& args, const TGrouping& grouping) {
    // The shifts are read only where the grouping needs them, as ShiftsOf throws on a malformed
    // option or setting, which should not stop a grouping by recipe or day.
    archive::TFilter filter = FilterOf(args);
    if (grouping.by == archive::GroupBy::Shift) filter.shifts = ShiftsOf(args);
    return filter;
}

// All options are read before the store is opened. Without --capability the store itself groups
// and counts; with it, the batches are fetched one by one and CapabilityOf does the grouping.
int Stats(const Args& args, std::ostream& out, const OpenSource& open) {
    const Format format = FormatOf(args);
    const TGrouping grouping = GroupingOf(args);
    const archive::TFilter filter = StatsFilterOf(args, grouping);
    const TCsvDialect dialect = CsvDialectOf(args);
    if (!args.Flag(kCapabilityOption.name)) {
        WriteStats(open()->Stats(filter, grouping.by), grouping, format, out, dialect);
        return kDone;
    }
    // The moving range runs batch after batch of one mixer.
    if (args.Value(kDatabaseOption.name))
        throw TUsageError("--capability reads one instrument's archive, not with --database");
    // Only the records are kept and the client's name is dropped, as they all come from one
    // instrument's archive.
    std::vector<archive::TBatchRecord> records;
    for (archive::TClientRecord& r : open()->Batches(filter)) records.push_back(std::move(r.record));
    WriteCapability(CapabilityOf(records, grouping.by, filter.shifts), grouping, format, out, dialect);
    return kDone;
}

}  // namespace batches
