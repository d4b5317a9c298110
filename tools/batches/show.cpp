// show: one batch's record, or with --curve its curve.
#include "archive/recordjson.h"
#include "tools/batches/batchrow.h"
#include "tools/batches/commands.h"
#include "tools/batches/csv.h"
#include "tools/batches/csvdialect.h"
#include "tools/batches/listing.h"
#include "tools/batches/texttable.h"

#include <charconv>

namespace batches {

namespace {

int64_t BatchId(const Args& args) {
    if (args.operands.size() != 1) throw TUsageError("show takes one batch id: show ID");
    const std::string& text = args.operands.front();
    int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The number must fill the whole operand: "12x" stops before the x, and from_chars takes
    // neither a leading blank nor a plus sign. An empty text or a number too large for 64 bits
    // sets EC.
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0)
        throw TUsageError("not a batch id: '" + text + "'");
    return id;
}

// Milliseconds as seconds with two decimals, rounded: 12345 -> "12.35".
std::string Seconds(uint32_t ms) {
    // 12345 + 5 is 12350, which makes 1235 hundredths, so 12 and 35. The sum is taken in 64 bits
    // so that the largest MS does not wrap. A remainder below 10 gets a zero in front: 5 gives
    // ".05".
    const uint64_t hundredths = (uint64_t{ms} + 5) / 10;
    const std::string cents = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + (cents.size() < 2 ? ".0" : ".") + cents;
}

std::string Shortest(float value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

constexpr CsvKind kCurveKinds[] = {CsvKind::Number, CsvKind::Number, CsvKind::Number};

// Per tick: its seconds, the displayed value the chart showed then (that of
// the last step at or before the tick; empty before the first step) and the
// plant's value.
std::vector<std::vector<std::string>> CurveRows(const archive::TBatchRecord& r) {
    std::vector<std::vector<std::string>> rows;
    // STEPS counts the steps passed so far and carries on from tick to tick, so both lists are
    // walked once and must be in order of time. With steps at 200 and 400 ms, ticks at 100, 200
    // and 500 ms show nothing, the first step and the second.
    size_t steps = 0;
    for (const archive::TTick& tick : r.ticks) {
        while (steps < r.steps.size() && r.steps[steps].ms <= tick.ms) ++steps;
        rows.push_back(
            {Seconds(tick.ms), steps == 0 ? "" : std::to_string(r.steps[steps - 1].displayed), Shortest(tick.plant)});
    }
    return rows;
}

// A result with the text "45", the value 45 and 62 seconds reads "45  (45 at 62 s, taken by the
// plant)".
std::string ResultText(const std::optional<archive::TResult>& result) {
    if (!result) return "-";
    return result->text + "  (" + std::to_string(result->value) + " at " + std::to_string(result->seconds) + " s, " +
           (result->taken ? "taken by the plant)" : "not taken by the plant)");
}

// CLIENT: the instrument's, in the plant-wide database; else none.
void WriteRecordTable(const archive::TBatchRecord& r, const std::string* client, std::ostream& out) {
    // The cells are picked by their place in the listing's row: 0 id, 1 start, 2 end, 3 class, 11
    // outcome. A change in the order of BatchRow's cells must be followed here.
    const std::vector<std::string> row = BatchRow(r);
    // The table takes its first row through the constructor and lays it out like the others, so
    // the first pair goes in there: the client where there is one, else the id.
    TTextTable table = client ? TTextTable({"client", *client}) : TTextTable({"id", row[0]});
    if (client) table.Add({"id", row[0]});
    table.Add({"start", row[1]});
    table.Add({"end", r.end ? row[2] : "-"});
    table.Add({"class", row[3]});
    table.Add({"codes", r.codes});
    table.Add({"order", r.order});
    table.Add({"recipe", r.recipe});
    table.Add({"state", r.state});
    table.Add({"volume", r.volume});
    table.Add({"level", std::to_string(r.level)});
    table.Add({"time1", std::to_string(r.time1)});
    table.Add({"time2", std::to_string(r.time2)});
    table.Add({"range", std::to_string(r.range)});
    for (int w = 0; w < 3; ++w) table.Add({"t" + std::to_string(w + 1), ResultText(r.results[w])});
    table.Add({"outcome", row[11]});
    if (r.revision > 1) table.Add({"revision", std::to_string(r.revision) + " (changed after its end)"});
    table.Write(out);
}

}  // namespace

// The format, the dialect and the id are read before the store is opened, so a usage error is
// reported without touching it. The batch is then looked up once and written in one of five ways,
// by format and --curve.
int Show(const Args& args, std::ostream& out, const OpenSource& open) {
    const Format format = FormatOf(args);
    const TCsvDialect dialect = CsvDialectOf(args);
    const int64_t id = BatchId(args);
    const bool curve = args.Flag(kCurveOption.name);
    const std::optional<std::string> client = ClientOf(args);
    const auto source = open();
    const auto named = NamedBatch(*source, id, client);
    if (!named)
        throw TFault("no batch " + std::to_string(id) + (client ? " of client " + *client : "") + " in " +
                     (source->NamesClients() ? "the database" : args.archive.string()));
    const archive::TBatchRecord& record = named->record;
    // The instrument the batch came from, where the store holds several.
    const std::vector<std::string> clients = {named->client};
    // A null pointer tells the writers below to leave out the client. CLIENTS is a local of this
    // function because FROM points at it until the output is done.
    const std::vector<std::string>* from = source->NamesClients() ? &clients : nullptr;
    if (format == Format::Json) {
        archive::TJsonWriter json;
        // RecordMembers fills the object begun here and leaves it open, so the client can still be
        // added before EndObject.
        archive::RecordMembers(json.BeginObject(), record, curve);
        if (from) json.Key("client").String(named->client);
        out << json.EndObject().Text() << "\n";
    } else if (curve) {
        const std::vector<std::string> header = {"seconds", "displayed", "plant"};
        if (format == Format::Csv) {
            out << CsvStart(dialect) << CsvRow(header, {}, dialect.form);
            for (const auto& row : CurveRows(record)) out << CsvRow(row, kCurveKinds, dialect.form);
        } else {
            TTextTable table(header);
            for (auto& row : CurveRows(record)) table.Add(std::move(row));
            table.Write(out);
        }
    } else if (format == Format::Csv) {
        // The record goes out as a list of one batch, through the same writer as a listing.
        WriteList({record}, from, {format, false, dialect}, out);
    } else {
        WriteRecordTable(record, from ? &named->client : nullptr, out);
    }
    return kDone;
}

}  // namespace batches
