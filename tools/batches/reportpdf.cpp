// The report's content, and the PDF its pages are written to.
#include "tools/batches/batchrow.h"
#include "tools/batches/batchstats.h"
#include "tools/batches/curveplot.h"
#include "tools/batches/listing.h"
#include "tools/batches/outfile.h"
#include "tools/batches/report.h"
#include "tools/batches/reportlayout.h"
#include "tools/batches/settings.h"
#include "tools/batches/timeplot.h"

#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace batches {

namespace {

// Where the report's columns sit in a listing's row (kBatchColumns).
constexpr std::array<size_t, kReportColumns.size()> kFromListing = {0, 1, 3, 5, 4, 7, 8, 9, 10, 11};

// The number a volume begins with ("2.5", "2.50 m3"), else 0.
double Volume(const std::string& text) {
    // strtod leaves END at the start of the text where it finds no number, which tells "m3" from
    // "0 m3"; whatever follows the number, such as a unit, is not looked at.
    char* end = nullptr;
    const double volume = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0 : volume;
}

// A batch whose volume begins with no number adds 0: "2.5", "" and "2.50 m3" together give 5.
double Volume(const std::vector<archive::TBatchRecord>& batches) {
    double sum = 0;
    for (const archive::TBatchRecord& b : batches) sum += Volume(b.volume);
    return sum;
}

// One row of the totals. The rows per recipe and the row "all" are both built here, so their
// columns agree. VOLUME comes apart from STATS because it is summed from the batches' texts.
std::vector<std::string> Totals(const std::string& name, const archive::TGroupStats& stats, double volume) {
    return {name, std::to_string(stats.batches), std::to_string(stats.discharged), std::to_string(stats.above),
            Fixed(volume)};
}

// kRecipeStatsColumns of RECIPE's STATS.
std::vector<std::string> RecipeStats(const std::string& recipe, const archive::TGroupStats& stats) {
    std::vector<std::string> row = {recipe};
    for (const archive::TResultStats& r : stats.results) {
        // The cells are mean, sd, min and max; the row takes places 0, 1 and 3 and leaves out the
        // min. A result that counts nothing shows its count 0 and three empty cells.
        const std::vector<std::string> spread = SummaryCells(r.value);
        row.insert(row.end(), {std::to_string(r.value.count), spread[0], spread[1], spread[3]});
    }
    row.insert(row.end(), {std::to_string(stats.batches), std::to_string(stats.above)});
    return row;
}

}  // namespace

std::string StatsSummary(const archive::TGroupStats& stats) {
    return std::to_string(stats.batches) + " batches, " + std::to_string(stats.discharged) + " discharged, " +
           std::to_string(stats.above) + " with a result above its class's threshold";
}

// Three rows, for T1, T2 and T3, of eleven cells: the name, the count, four cells each for the
// value and the seconds, and how many lie above. A result that counts nothing keeps its row, with
// the eight spread cells empty.
std::vector<std::vector<std::string>> StatsRows(const archive::TGroupStats& stats) {
    std::vector<std::vector<std::string>> rows;
    for (int w : {archive::T1, archive::T2, archive::T3}) {
        const archive::TResultStats& r = stats.results[w];
        std::vector<std::string>& row = rows.emplace_back();
        row = {archive::kWhichName[w], std::to_string(r.value.count)};
        for (const archive::TSummary* s : {&r.value, &r.seconds})
            for (std::string& cell : SummaryCells(*s)) row.push_back(std::move(cell));
        row.push_back(std::to_string(r.above));
    }
    return rows;
}

// Rows, marks above the threshold and, with CURVES, pictures are added once per batch in the order
// of BATCHES, so one index finds the same batch in all of them. CLIENTS, where given, must hold an
// entry for each batch, as it is read by the batch's place. STATS must be those of the same
// batches: it is shown as it comes.
TReport MakeReport(archive::TBatchSource& store, std::string title, TReportHeading heading,
                   const std::vector<archive::TBatchRecord>& batches, std::string statsTitle,
                   const archive::TGroupStats& stats, bool curves, const std::vector<std::string>* clients) {
    TReport report;
    report.title = std::move(title);
    report.heading = std::move(heading);
    report.clients = clients != nullptr;
    std::map<std::string, std::vector<archive::TBatchRecord>> recipes;
    // The pointers lead into BATCHES, which outlives this map and is not changed here. The key
    // holds the client too, so a control chart never mixes the batches of two instruments; without
    // CLIENTS it is empty and there is one chart set per recipe.
    std::map<std::pair<std::string, std::string>, std::vector<const archive::TBatchRecord*>> charted;
    for (size_t n = 0; n < batches.size(); ++n) {
        const archive::TBatchRecord& batch = batches[n];
        const std::string client = clients ? (*clients)[n] : "";
        const std::vector<std::string> listed = BatchRow(batch);
        std::vector<std::string>& row = report.rows.emplace_back();
        // Report column 3 takes listing cell 5, for example, and column 4 takes cell 4.
        for (size_t from : kFromListing) row.push_back(listed[from]);
        row[1] = LocalText(batch.start.utcMs);
        if (clients) row.push_back(client);
        std::array<bool, 3>& above = report.above.emplace_back();
        // Strictly above: with a level of 40, a result of 40 is not marked and 41 is. A missing
        // result is tested first and counts as not above.
        for (size_t w = 0; w < 3; ++w) above[w] = batch.results[w] && batch.results[w]->value > batch.level;
        recipes[batch.recipe].push_back(batch);
        charted[{batch.recipe, client}].push_back(&batch);
        // A batch removed since it was listed keeps an empty chart.
        if (curves)
            report.pictures.push_back(
                SmallTimeImage(store.Batch(client, batch.id).value_or(batch), {kChartWidth, kChartHeight}));
    }
    // The map is sorted by recipe, so the totals and the recipe statistics get their rows in the
    // same order.
    for (const auto& [recipe, ofRecipe] : recipes) {
        const archive::TGroupStats recipeStats = StatsOf(ofRecipe);
        report.totals.push_back(Totals(recipe, recipeStats, Volume(ofRecipe)));
        report.recipeStats.push_back(RecipeStats(recipe, recipeStats));
    }
    for (const auto& [key, ofRecipe] : charted) {
        TRecipeControl& control = report.controls.emplace_back();
        control.recipe = key.first;
        control.client = key.second;
        for (int w : {archive::T1, archive::T2, archive::T3})
            control.charts[size_t(w)] = ControlChartOf(ofRecipe, archive::Which(w));
    }
    // The row for all batches comes last, after those of the recipes, and takes the caller's STATS
    // instead of counting again.
    report.totals.push_back(Totals("all", stats, Volume(batches)));
    report.statsTitle = std::move(statsTitle);
    report.statsSummary = StatsSummary(stats);
    report.stats = StatsRows(stats);
    return report;
}

TReportHeading ReportHeading(const std::filesystem::path& root, int64_t nowUtcMs) {
    const TBatchesSettings settings = ReadBatchesSettings(root, std::filesystem::current_path());
    return {settings.plant, settings.mixer, settings.instrument, LocalText(nowUtcMs).substr(0, 16)};
}

void PrintReport(const TReport& report, const std::filesystem::path& path) {
    TOutFile file(path);
    {
        // The writer keeps a pointer to the file's device, so the block ends the writer before
        // Finish closes the work on the file. If the layout throws, Finish is not reached.
        QPdfWriter pdf(&file.Device());
        // Page layout and resolution must be set before LayOutReport paints, as a painter takes
        // its page size and scale from the writer.
        pdf.setPageLayout(ReportPageLayout());
        pdf.setResolution(kReportDpi);
        pdf.setTitle(QString::fromStdString(report.title));
        pdf.setCreator("kordavo-batches");
        LayOutReport(pdf, report);
    }
    file.Finish();
}

}  // namespace batches
