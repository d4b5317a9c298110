// list: one line per batch, in the order they started.
#include "archive/recordjson.h"
#include "tools/batches/batchrow.h"
#include "tools/batches/csv.h"
#include "tools/batches/listing.h"
#include "tools/batches/texttable.h"

namespace batches {

// Moves each record and client out of its own copy of the batches. Both vectors grow in step, so
// index i means the same batch in each, which WriteList relies on.
TListed Listed(std::vector<archive::TClientRecord> batches) {
    TListed listed;
    listed.records.reserve(batches.size());
    listed.clients.reserve(batches.size());
    for (archive::TClientRecord& r : batches) {
        listed.records.push_back(std::move(r.record));
        listed.clients.push_back(std::move(r.client));
    }
    return listed;
}
TListForm ListFormOf(const Args& args) { return {FormatOf(args), args.Flag(kWideOption.name), CsvDialectOf(args)}; }

// The header, the kinds and each row are put together in the same order: client first, then the
// base columns, then the wide ones. A column added to one has to be added to the others, or
// headings and CSV kinds no longer match their cells.
void WriteList(const std::vector<archive::TBatchRecord>& records, const std::vector<std::string>* clients,
               const TListForm& form, std::ostream& out) {
    std::vector<std::string> header = BatchHeader();
    std::vector<CsvKind> kinds(kBatchKinds.begin(), kBatchKinds.end());
    if (form.wide) {
        header.insert(header.end(), kWideColumns.begin(), kWideColumns.end());
        kinds.insert(kinds.end(), kWideKinds.begin(), kWideKinds.end());
    }
    if (clients) header.insert(header.begin(), "client");
    if (clients) kinds.insert(kinds.begin(), CsvKind::Text);
    auto row = [&](size_t i) {
        std::vector<std::string> cells = BatchRow(records[i]);
        if (form.wide) {
            std::vector<std::string> wide = WideRow(records[i]);
            cells.insert(cells.end(), std::make_move_iterator(wide.begin()), std::make_move_iterator(wide.end()));
        }
        if (clients) cells.insert(cells.begin(), (*clients)[i]);
        return cells;
    };
    // JSON uses neither the header nor the wide columns. The comma goes before each object but the
    // first, so no records give "[", a line break and "]".
    if (form.format == Format::Json) {
        out << "[";
        for (size_t i = 0; i < records.size(); ++i) {
            archive::TJsonWriter json;
            archive::RecordMembers(json.BeginObject(), records[i], false);
            if (clients) json.Key("client").String((*clients)[i]);
            out << (i == 0 ? "\n" : ",\n") << json.EndObject().Text();
        }
        out << "\n]\n";
    } else if (form.format == Format::Csv) {
        out << CsvStart(form.dialect) << CsvRow(header, {}, form.dialect.form);
        for (size_t i = 0; i < records.size(); ++i) out << CsvRow(row(i), kinds, form.dialect.form);
    } else {
        TTextTable table(header);
        for (size_t i = 0; i < records.size(); ++i) table.Add(row(i));
        table.Write(out);
    }
}

int List(const Args& args, std::ostream& out, const OpenSource& open) {
    // The form and the filter are worked out before the store is opened, so a usage error in them
    // shows without touching it.
    const TListForm form = ListFormOf(args);
    const archive::TFilter filter = FilterOf(args);
    const auto source = open();
    const TListed listed = Listed(source->Batches(filter));
    // A store without client names passes null, which drops the client column and the JSON member.
    WriteList(listed.records, source->NamesClients() ? &listed.clients : nullptr, form, out);
    return kDone;
}

}  // namespace batches
