/*
 * CapabilityOf sorts the records into parts by group, class and level, and Capability turns each
 * part's values into mean, sigma and Cpk. WriteCapability then puts the parts out as JSON, CSV or
 * a text table. The records must come in start order: sigma rests on the differences between
 * neighbouring values, and the periods are laid from the first record's start to the last one's.
 * CSV and table share Head and Cells, while the JSON works out the same figures itself, so a
 * changed figure needs changing in both places.
 */
#include "tools/batches/capability.h"

#include "archive/jsonwriter.h"
#include "archive/periods.h"
#include "tools/batches/controlchart.h"
#include "tools/batches/csv.h"
#include "tools/batches/texttable.h"

#include <cstdio>
#include <map>
#include <tuple>

namespace batches {

namespace {

using archive::GroupBy;

// The group of R by BY as stats orders its groups: its key, and its name.
// A period (a local day, week, month or shift) is one of PERIODS.
std::pair<int64_t, std::string> GroupOf(const archive::TBatchRecord& r, GroupBy by,
                                        const std::vector<archive::TPeriod>& periods) {
    if (archive::ByPeriod(by)) {
        // The index as key keeps the groups in the order of PERIODS rather than of their names.
        // PERIODS must cover the start of R, as the index is used unchecked.
        const size_t i = archive::PeriodOf(periods, r.start.utcMs);
        return {int64_t(i), periods[i].name};
    }
    switch (by) {
    // With the same key 0 for all recipes, or all orders, the name alone decides the order. A
    // class has its number as key, so 9 comes before 10, which as texts would stand the other way
    // round.
    case GroupBy::Recipe: return {0, r.recipe};
    case GroupBy::Class: return {r.batchClass, std::to_string(r.batchClass)};
    case GroupBy::Order: return {0, r.order};
    default: return {0, "all"};
    }
}

TResultCapability Capability(const std::vector<double>& values, int32_t level) {
    TResultCapability c;
    c.count = int64_t(values.size());
    if (values.empty()) return c;
    double sum = 0;
    // The comma keeps both steps in the loop's body. A value equal to the level is not counted as
    // above.
    for (double v : values) sum += v, c.above += v > level;
    c.mean = sum / double(values.size());
    if (const auto limits = LimitsOf(values)) {
        c.sigma = limits->sigma;
        // Equal values give sigma 0, and the check keeps that out of the division. Values 1 and 3
        // at level 5 have mean 2 and sigma 2 / 1.128 = 1.77, so Cpk is 3 / 5.32 = 0.56. A mean
        // above the level makes it negative.
        if (limits->sigma > 0) c.cpk = (level - c.mean) / (3 * limits->sigma);
    }
    return c;
}

std::string Fixed(std::optional<double> value, const char* form = "%.2f") {
    // An empty cell tells a figure that does not exist from one that is 0.00.
    if (!value) return "";
    char text[32];
    std::snprintf(text, sizeof text, form, *value);
    return text;
}

// A result's cells: count, mean, sigma, Cpk, above, the share above.
std::vector<std::string> Cells(const TResultCapability& c) {
    // Without values the mean is only its default 0 and the share would divide by zero, so both
    // cells stay empty. The counts are still written, as 0.
    const bool any = c.count > 0;
    return {std::to_string(c.count), any ? Fixed(c.mean) : "",
            Fixed(c.sigma),          Fixed(c.cpk),
            std::to_string(c.above), any ? Fixed(double(c.above) / double(c.count), "%.4f") : ""};
}

// In the order of Cells. PutResult picks the names by index, so a new or moved column has to be
// followed there too.
constexpr const char* kResultColumns[] = {"count", "mean", "sigma", "cpk", "above", "above_share"};

std::vector<std::string> Head(const TCapability& p) {
    return {p.group, std::to_string(p.batchClass), std::to_string(p.level), std::to_string(p.batches)};
}

void WriteCsv(const std::vector<TCapability>& parts, const TGrouping& grouping, std::ostream& out,
              const TCsvDialect& dialect) {
    std::vector<std::string> header = {std::string(grouping.name), "class", "level", "batches"};
    for (const char* t : kResultKeys)
        for (const char* column : kResultColumns) header.push_back(std::string(t) + "_" + column);
    out << CsvStart(dialect) << CsvRow(header, {}, dialect.form);
    // The group's name is the one text column; class, level, batches and the figures of the
    // results are numbers.
    std::vector<CsvKind> kinds(header.size(), CsvKind::Number);
    kinds.front() = CsvKind::Text;
    for (const TCapability& p : parts) {
        std::vector<std::string> row = Head(p);
        for (const TResultCapability& r : p.results)
            for (std::string& cell : Cells(r)) row.push_back(std::move(cell));
        out << CsvRow(row, kinds, dialect.form);
    }
}

void WriteTable(const std::vector<TCapability>& parts, const TGrouping& grouping, std::ostream& out) {
    TTextTable table(
        {std::string(grouping.name), "class", "level", "batches", "", "n", "mean", "sigma", "Cpk", "above", "share"});
    for (const TCapability& p : parts) {
        for (int w = 0; w < 3; ++w) {
            // The part's head stands on its first line only. The lines of the second and third
            // result begin with four empty cells, as many as Head gives, so that their figures
            // stay under the right columns.
            std::vector<std::string> row = w == 0 ? Head(p) : std::vector<std::string>(4);
            row.push_back(archive::kWhichName[w]);
            for (std::string& cell : Cells(p.results[w])) row.push_back(std::move(cell));
            table.Add(std::move(row));
        }
    }
    table.Write(out);
}

// VALUE with DECIMALS as the cells have it; null where there is none.
void PutFixed(archive::TJsonWriter& json, std::optional<double> value, int decimals = 2) {
    // Called straight after a key, which needs a value: a missing figure is written as null, not
    // left out.
    if (value) json.Number(*value, decimals);
    else json.Null();
}

// A result's members, named by kResultColumns, with the cells' figures.
void PutResult(archive::TJsonWriter& json, const TResultCapability& c) {
    const bool any = c.count > 0;
    json.BeginObject().Key(kResultColumns[0]).Number(c.count).Key(kResultColumns[1]);
    PutFixed(json, any ? std::optional(c.mean) : std::nullopt);
    PutFixed(json.Key(kResultColumns[2]), c.sigma);
    PutFixed(json.Key(kResultColumns[3]), c.cpk);
    json.Key(kResultColumns[4]).Number(c.above).Key(kResultColumns[5]);
    // Four decimals as in Cells: 1 of 8 is 0.1250.
    PutFixed(json, any ? std::optional(double(c.above) / double(c.count)) : std::nullopt, 4);
    json.EndObject();
}

void WriteJson(const std::vector<TCapability>& parts, const TGrouping& grouping, std::ostream& out) {
    archive::TJsonWriter json;
    json.BeginLinedArray();
    for (const TCapability& p : parts) {
        json.BeginObject().Key("by").String(grouping.name).Key("group").String(p.group);
        json.Key("class").Number(p.batchClass).Key("level").Number(p.level).Key("batches").Number(p.batches);
        for (int w = 0; w < 3; ++w) PutResult(json.Key(kResultKeys[w]), p.results[w]);
        json.EndObject();
    }
    out << json.EndArray().Text() << "\n";
}

}  // namespace

std::vector<TCapability> CapabilityOf(const std::vector<archive::TBatchRecord>& records, GroupBy by,
                                      std::span<const int> shifts) {
    // By the group's key as the store orders it (a class by its number),
    // then class and level; each part's values in start order.
    using Key = std::tuple<int64_t, std::string, int32_t, int32_t>;
    struct TPart {
        int64_t batches = 0;
        std::array<std::vector<double>, 3> values;
    };
    std::map<Key, TPart> parts;
    // The check for records comes first because front and back need at least one. For groupings
    // other than by period the list stays empty, and GroupOf does not touch it.
    const std::vector<archive::TPeriod> periods =
        archive::ByPeriod(by) && !records.empty()
            ? archive::LocalPeriods(by, shifts, records.front().start.utcMs, records.back().start.utcMs)
            : std::vector<archive::TPeriod>{};
    for (const archive::TBatchRecord& r : records) {
        auto [key, group] = GroupOf(r, by, periods);
        // The first record of a key creates its part. With the level in the key, batches of one
        // class measured against different levels never share a mean or a Cpk.
        TPart& part = parts[{key, std::move(group), r.batchClass, r.level}];
        ++part.batches;
        // A batch without a result still counts in the part's batches, so a result's count can be
        // lower. Its moving range then runs between the neighbours that do have the result.
        for (int w = 0; w < 3; ++w)
            if (r.results[w]) part.values[w].push_back(r.results[w]->value);
    }
    std::vector<TCapability> out;
    // The map hands out the parts in key order, which is the order of the output.
    for (const auto& [key, part] : parts) {
        TCapability& c = out.emplace_back();
        c.group = std::get<1>(key);
        c.batchClass = std::get<2>(key);
        c.level = std::get<3>(key);
        c.batches = part.batches;
        for (int w = 0; w < 3; ++w) c.results[w] = Capability(part.values[w], c.level);
    }
    return out;
}

void WriteCapability(const std::vector<TCapability>& parts, const TGrouping& grouping, Format format, std::ostream& out,
                     const TCsvDialect& dialect) {
    if (format == Format::Json) WriteJson(parts, grouping, out);
    else if (format == Format::Csv) WriteCsv(parts, grouping, out, dialect);
    else WriteTable(parts, grouping, out);
}

}  // namespace batches
