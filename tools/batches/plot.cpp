// plot: batches' curves as the chart draws them, to a PNG or SVG file.
#include "tools/batches/curveplot.h"
#include "tools/batches/listing.h"
#include "tools/batches/offscreen.h"
#include "tools/batches/outfile.h"
#include "tools/batches/pictures.h"
#include "tools/batches/timeplot.h"
#include "tools/batches/vectorpicture.h"

#include <QPainter>

#include <charconv>

namespace batches {

namespace {

// Takes whole positive decimals only: from_chars must consume the entire text, so 12a, an empty
// operand, 0 and an overflowing number all end in the usage error.
int64_t BatchId(const std::string& text) {
    int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0)
        throw TUsageError("malformed batch id '" + text + "'");
    return id;
}

// The batches named, with their curves, in the order named: of CLIENT, or
// each of the one client that has it (NamedBatch).
std::vector<archive::TBatchRecord> Named(archive::TBatchSource& store, const std::vector<std::string>& operands,
                                         const std::optional<std::string>& client) {
    std::vector<archive::TBatchRecord> records;
    for (const std::string& operand : operands) {
        // BatchId runs inside the loop, so a malformed id after good ones is reported only once
        // the earlier ones have been read.
        auto named = NamedBatch(store, BatchId(operand), client);
        if (!named)
            throw TFault("no batch " + operand + (client ? " of client " + *client : "") + " in the " +
                         (store.NamesClients() ? "database" : "archive"));
        records.push_back(std::move(named->record));
    }
    return records;
}

// The recipe's batches in the period, with their curves, as they started.
std::vector<archive::TBatchRecord> OfRecipe(archive::TBatchSource& store, const archive::TFilter& filter) {
    std::vector<archive::TBatchRecord> records;
    // Each listed batch is read again by client and id, and that second record is the one kept.
    for (const archive::TClientRecord& listed : store.Batches(filter))
        records.push_back(*store.Batch(listed.client, listed.record.id));
    if (records.empty()) throw TFault("no batch of recipe " + *filter.recipe + " in the period");
    return records;
}

// Needs at least one record, which OfRecipe ensures by throwing, and relies on their order: the
// period named runs from the first record's start to the last one's start, not to its end.
std::string MeanCaption(const std::vector<archive::TBatchRecord>& records) {
    return "recipe " + records.front().recipe + ", " + std::to_string(records.size()) + " batches, " +
           archive::IsoText(records.front().start) + " to " + archive::IsoText(records.back().start);
}

// The true-second picture's title: the recipe's batches and their period, or
// the batches named.
std::string Caption(const std::vector<archive::TBatchRecord>& records, const std::optional<std::string>& recipe) {
    if (recipe) return MeanCaption(records);
    std::string ids;
    // Names at most 12 batches: 15 of them give "15 batches: " with the first 12 ids and an
    // ellipsis, while a single one gives "batch 7".
    for (size_t i = 0; i < records.size() && i < 12; ++i) ids += (i ? ", " : "") + std::to_string(records[i].id);
    if (records.size() > 12) ids += ", …";
    return records.size() == 1 ? "batch " + ids : std::to_string(records.size()) + " batches: " + ids;
}

// Both formats take the finished image: the SVG is a drawing of the same pixel size with the image
// painted at its origin.
void WritePicture(const QImage& image, const std::filesystem::path& path, bool svg) {
    TOutFile file(path);
    if (svg)
        file.Write(SvgDrawing({image.width(), image.height()}, "kordavo-batches plot",
                              [&](QPainter& painter) { painter.drawImage(0, 0, image); }));
    else if (!image.save(&file.Device(), "PNG")) throw TFault("cannot write " + path.string());
    // Reached only when the writing above did not throw.
    file.Finish();
}

}  // namespace

// The options are checked before open() is called, so a contradictory command line is refused
// without touching the store.
int Plot(const Args& args, std::ostream& /*out*/, const OpenSource& open) {
    const auto output = args.Value(kOutputOption.name);
    if (!output) throw TUsageError("plot needs -o FILE.png or -o FILE.svg");
    const bool svg = IsSvgName(*output);
    const archive::TFilter filter = FilterOf(args);
    // The two sides are equal when neither operands nor a recipe are given and when both are, so
    // one comparison refuses both cases.
    if (args.operands.empty() == !filter.recipe)
        throw TUsageError("plot takes batch ids, or --recipe R with its period, not both");
    if (!filter.recipe && (filter.sinceUtcMs || filter.untilUtcMs))
        throw TUsageError("--since and --until choose a recipe's batches: give --recipe R too");
    const bool chart = args.Flag(kAsChartOption.name);
    // Looks at the option itself, since SizeOf answers its default for an absent --size and could
    // not tell the two apart.
    if (chart && args.Value(kSizeOption.name))
        throw TUsageError("--as-chart draws at the chart's own size, not --size");
    const TPixels size = SizeOf(args);
    const std::optional<std::string> client = ClientOf(args);
    const auto store = open();
    // Stands before the drawing calls and lives until the return, so it spans all of them.
    const TOffscreen offscreen;
    const std::vector<archive::TBatchRecord> records =
        filter.recipe ? OfRecipe(*store, filter) : Named(*store, args.operands, client);
    if (!chart) WriteTimePlot(*output, records, filter.recipe.has_value(), size, Caption(records, filter.recipe));
    else if (filter.recipe) WritePicture(PlotMean(records, MeanCaption(records)), *output, svg);
    else WritePicture(PlotBatches(records), *output, svg);
    return kDone;
}

}  // namespace batches
