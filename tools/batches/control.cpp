// control: the chart's numbers as CSV or JSON, its picture as PNG or SVG.
#include "archive/jsonwriter.h"
#include "archive/record.h"
#include "archive/store.h"
#include "tools/batches/controlchart.h"
#include "tools/batches/controlpicture.h"
#include "tools/batches/csv.h"
#include "tools/batches/listing.h"
#include "tools/batches/offscreen.h"
#include "tools/batches/pictures.h"
#include "tools/batches/vectorpicture.h"
#include "tools/batches/when.h"

#include <cstdio>

namespace batches {

namespace {

// Takes either spelling, the one of kResultKeys or of kWhichName, matched exactly. A missing
// option and an empty one get the same message, since both arrive here as an empty text.
archive::Which ResultOf(const Args& args) {
    const std::string text = args.Value(kResultOption.name).value_or("");
    for (int w = 0; w < 3; ++w)
        if (text == kResultKeys[w] || text == archive::kWhichName[w]) return archive::Which(w);
    throw TUsageError(text.empty() ? "control needs --result t1, t2 or t3"
                                   : "unknown --result '" + text + "': give t1, t2 or t3");
}

// --baseline FROM..TO as a filter's period.
std::optional<std::pair<int64_t, int64_t>> BaselineOf(const Args& args) {
    const auto text = args.Value(kBaselineOption.name);
    if (!text) return std::nullopt;
    // Split at the first "..": in "2026-01-01..2026-02-01" it is at 10, so the first ten
    // characters are the start and the text from 12 on is the end. Both are read against the same
    // nowUtcMs.
    const size_t dots = text->find("..");
    const auto from = dots == std::string::npos ? std::nullopt : ParseWhen(text->substr(0, dots), args.nowUtcMs);
    const auto to = dots == std::string::npos ? std::nullopt : ParseWhen(text->substr(dots + 2), args.nowUtcMs);
    // A text without dots leaves both ends unset and so gets the same message as an unreadable
    // time. Equal ends are refused too, as the period would be empty.
    if (!from || !to || *from >= *to)
        throw TUsageError("malformed --baseline '" + *text + "': give WHEN..WHEN, the first before the second");
    return std::pair(*from, *to);
}

// Rules 1 and 3 joined by "+" give "1+3"; no rules give an empty text.
std::string Joined(const std::vector<int>& rules, const char* between) {
    std::string text;
    for (int rule : rules) text += (text.empty() ? "" : between) + std::to_string(rule);
    return text;
}

// One kind for each column of WriteCsv, in the order of its header and cells; the start and the
// joined rules are texts.
constexpr CsvKind kControlKinds[] = {CsvKind::Number, CsvKind::Text,   CsvKind::Number, CsvKind::Number,
                                     CsvKind::Number, CsvKind::Number, CsvKind::Number, CsvKind::Text};

void WriteCsv(const TControlChart& chart, std::ostream& out) {
    out << CsvRow(std::vector<std::string>{"id", "start", "value", "moving_range", "cl", "ucl", "lcl", "rules"});
    const TControlLimits& l = chart.limits;
    for (const TControlPoint& p : chart.points) {
        // The limits belong to the whole chart and are repeated on each row, so that every row can
        // be plotted by itself. The first point has no predecessor and leaves its moving range
        // empty.
        const std::vector<std::string> row = {
            std::to_string(p.id),    archive::IsoText(p.start),
            std::to_string(p.value), p.movingRange ? std::to_string(*p.movingRange) : "",
            Fixed(l.centre),         Fixed(l.Upper()),
            Fixed(l.Lower()),        Joined(p.rules, "+")};
        out << CsvRow(row, kControlKinds);
    }
}

// The limits with two decimals, as the CSV has them; each point on a line
// of its own.
void WriteJson(const TControlChart& chart, std::ostream& out) {
    const TControlLimits& l = chart.limits;
    archive::TJsonWriter json;
    json.BeginObject().Key("result").String(kResultKeys[chart.result]);
    json.Key("cl").Number(l.centre, 2).Key("ucl").Number(l.Upper(), 2).Key("lcl").Number(l.Lower(), 2);
    json.Key("sigma").Number(l.sigma, 2).Key("mr_mean").Number(l.movingRange, 2);
    json.Key("mr_ucl").Number(l.MovingRangeUpper(), 2).Key("points").BeginLinedArray();
    for (const TControlPoint& p : chart.points) {
        json.BeginObject().Key("id").Number(p.id).Key("start").String(archive::IsoText(p.start));
        json.Key("value").Number(p.value).Key("moving_range");
        // Null for the first point, so that each point has the same members.
        if (p.movingRange) json.Number(*p.movingRange);
        else json.Null();
        json.Key("rules").BeginArray();
        for (int rule : p.rules) json.Number(rule);
        json.EndArray().EndObject();
    }
    // The array closed here is that of the points, the object the whole chart.
    out << json.EndArray().EndObject().Text() << "\n";
}

// The chart must have at least one point, since the period in the title comes from the first and
// the last; Control makes sure of it before calling. The first ten characters of an ISO time are
// its date. The recipe, class, order and baseline appear as they were typed.
std::string Title(const TControlChart& chart, const Args& args) {
    std::string title = std::string(archive::kWhichName[chart.result]) + " control chart";
    if (auto recipe = args.Value(kRecipeOption.name)) title += ", recipe " + *recipe;
    if (auto batchClass = args.Value(kClassOption.name)) title += ", class " + *batchClass;
    if (auto order = args.Value(kOrderOption.name)) title += ", order " + *order;
    title += ": " + archive::IsoText(chart.points.front().start).substr(0, 10) + " to " +
             archive::IsoText(chart.points.back().start).substr(0, 10);
    if (auto baseline = args.Value(kBaselineOption.name)) title += ", limits from " + *baseline;
    return title;
}

}  // namespace

// The options are checked before the store is opened, so a usage error costs no query. One run can
// write both a picture to the file and numbers to OUT.
int Control(const Args& args, std::ostream& out, const OpenSource& open) {
    const archive::Which result = ResultOf(args);
    const auto output = args.Value(kOutputOption.name);
    const auto form = args.Value(kFormatOption.name);
    if (!output && !form) throw TUsageError("control needs -o FILE.png, -o FILE.svg or --format csv|json");
    const Format format = FormatOf(args);
    // Only a --format that was given is refused here; with a picture alone, what FormatOf answers
    // does not matter.
    if (form && format == Format::Table) throw TUsageError("control writes --format csv or json, not a table");
    if (output) IsSvgName(*output);
    const archive::TFilter filter = FilterOf(args);
    // Counts the filters set: recipe and class together make 2 and are refused, while none at all
    // is accepted.
    if (int(filter.recipe.has_value()) + int(filter.order.has_value()) + int(filter.batchClass.has_value()) > 1)
        throw TUsageError("control charts one recipe, one class or one order: give one of them");
    const auto baseline = BaselineOf(args);
    // The moving range runs batch after batch of one mixer: in the plant-wide
    // database, of the one instrument --client names.
    if (args.Value(kDatabaseOption.name) && !filter.client)
        throw TUsageError("control charts one instrument's batches in turn: with --database give --client C");
    const TPixels size = SizeOf(args);
    const auto store = open();
    const std::vector<archive::TBatchRecord> records = Listed(store->Batches(filter)).records;
    std::vector<archive::TBatchRecord> reference;
    if (baseline) {
        // A copy with only the period replaced, so the baseline holds batches of the same recipe,
        // class, order and client as the chart. The period of the chart itself does not limit it.
        archive::TFilter period = filter;
        period.sinceUtcMs = baseline->first;
        period.untilUtcMs = baseline->second;
        reference = Listed(store->Batches(period)).records;
    }
    const std::string name = archive::kWhichName[result];
    const auto chart = ControlChartOf(records, result, baseline ? &reference : nullptr);
    // No chart means that the batches which set the limits, the baseline's or the chosen ones,
    // have fewer than two values of this result.
    if (!chart)
        throw TFault("fewer than two batches with " + name + (baseline ? " in the baseline" : " among those chosen") +
                     ": no moving range to set the limits by");
    // Possible only with a baseline: it can give limits while none of the chosen batches has the
    // result. Title and the drawing come after this check, as the title reads the first and last
    // point.
    if (chart->points.empty()) throw TFault("no batch with " + name + " among those chosen");
    if (output) {
        // Lives to the end of the block and thus through the whole of the drawing.
        const TOffscreen offscreen;
        const std::string title = Title(*chart, args);
        WriteDrawing(*output, size, title, [&](QPainter& painter) {
            DrawControl(painter, *chart, LayOutControl(*chart, size, false, title));
        });
    }
    if (form && format == Format::Csv) WriteCsv(*chart, out);
    if (form && format == Format::Json) WriteJson(*chart, out);
    return kDone;
}

}  // namespace batches
