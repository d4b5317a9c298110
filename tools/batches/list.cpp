// list: one line per batch, in the order they started.
#include "archive/recordjson.h"
#include "tools/batches/batchrow.h"
#include "tools/batches/csv.h"
#include "tools/batches/listing.h"
#include "tools/batches/texttable.h"

namespace batches {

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
            std::string json = archive::RecordJson(records[i], false);
            if (clients) json.insert(json.size() - 1, ",\"client\":" + archive::JsonString((*clients)[i]));
            out << (i == 0 ? "\n" : ",\n") << json;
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

int List(const Args& args, std::ostream& out, const OpenSource& open) {
    const Format format = FormatOf(args);
    const archive::TFilter filter = FilterOf(args);
    const auto source = open();
    const TListed listed = Listed(source->Batches(filter));
    WriteList(listed.records, source->NamesClients() ? &listed.clients : nullptr, format, out);
    return kDone;
}

}  // namespace batches
