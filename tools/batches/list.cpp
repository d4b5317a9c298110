// list: one line per batch, in the order they started.
#include "archive/recordjson.h"
#include "tools/batches/batchrow.h"
#include "tools/batches/commands.h"
#include "tools/batches/csv.h"
#include "tools/batches/texttable.h"

namespace batches {

namespace {

constexpr TOption kListOptions[] = {kSinceOption, kUntilOption, kRecipeOption, kOrderOption, kFormatOption};

}  // namespace

int RunList(const Args& args, std::ostream& out, std::ostream& err) {
    return Guarded(err, [&] {
        const Format format = FormatOf(args);
        const archive::TFilter filter = FilterOf(args);
        const std::vector<archive::TBatchRecord> records = OpenArchive(args)->List(filter);
        if (format == Format::Json) {
            out << "[";
            for (const archive::TBatchRecord& r : records)
                out << (&r == records.data() ? "\n" : ",\n") << archive::RecordJson(r, false);
            out << "\n]\n";
        } else if (format == Format::Csv) {
            out << CsvRow(BatchHeader());
            for (const archive::TBatchRecord& r : records) out << CsvRow(BatchRow(r));
        } else {
            TTextTable table(BatchHeader());
            for (const archive::TBatchRecord& r : records) table.Add(BatchRow(r));
            table.Write(out);
        }
        return kDone;
    });
}

const TCommand kList{"list", "", "one line per batch, in the order they started", kListOptions, RunList};

}  // namespace batches
