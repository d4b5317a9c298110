// list: one line per batch, in the order they started.
#include "archive/recordjson.h"
#include "tools/batches/batchrow.h"
#include "tools/batches/commands.h"
#include "tools/batches/csv.h"
#include "tools/batches/listing.h"
#include "tools/batches/texttable.h"

namespace batches {

namespace {

constexpr TOption kListOptions[] = {kSinceOption, kUntilOption,  kRecipeOption,
                                    kOrderOption, kFormatOption, kDatabaseOption};

}  // namespace

void WriteList(const std::vector<archive::TBatchRecord>& records, const std::vector<std::string>* clients,
               Format format, std::ostream& out) {
    std::vector<std::string> header = BatchHeader();
    if (clients) header.insert(header.begin(), "client");
    std::vector<CsvKind> kinds(kBatchKinds.begin(), kBatchKinds.end());
    if (clients) kinds.insert(kinds.begin(), CsvKind::Text);
    auto row = [&](size_t i) {
        std::vector<std::string> cells = BatchRow(records[i]);
        if (clients) cells.insert(cells.begin(), (*clients)[i]);
        return cells;
    };
    if (format == Format::Json) {
        out << "[";
        for (size_t i = 0; i < records.size(); ++i) {
            archive::TJsonWriter json;
            archive::RecordMembers(json.BeginObject(), records[i], false);
            if (clients) json.Key("client").String((*clients)[i]);
            out << (i == 0 ? "\n" : ",\n") << json.EndObject().Text();
        }
        out << "\n]\n";
    } else if (format == Format::Csv) {
        out << CsvRow(header);
        for (size_t i = 0; i < records.size(); ++i) out << CsvRow(row(i), kinds);
    } else {
        TTextTable table(header);
        for (size_t i = 0; i < records.size(); ++i) table.Add(row(i));
        table.Write(out);
    }
}

int RunList(const Args& args, std::ostream& out, std::ostream& err) {
    return Guarded(err, [&] {
        const Format format = FormatOf(args);
        const archive::TFilter filter = FilterOf(args);
        WriteList(OpenArchive(args, err)->List(filter), nullptr, format, out);
        return kDone;
    });
}

const TCommand kList{"list", "", "one line per batch, in the order they started", kListOptions, RunList};

}  // namespace batches
