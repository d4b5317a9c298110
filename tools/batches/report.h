// The printable report of a period's batches: a compact table of them, the
// totals and statistics per recipe and of the period, and if asked the
// batches' curves. The report command prints a day or a shift; the window
// prints its selection in the same form.
#pragma once

#include "archive/queries.h"
#include "tools/batches/controlchart.h"

#include <QImage>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batches {

// The day DAY (YYYY-MM-DD, today or yesterday), or its shift SHIFT
// ("HH:MM-HH:MM"), in local time; a shift that ends at or before its start
// ends on the next day. Throws TUsageError.
archive::TFilter ReportPeriod(std::string_view day, std::optional<std::string_view> shift, int64_t nowUtcMs);

// What every page's heading names besides the period: the plant, the mixer
// and the instrument (settings.h; an empty one is left out) and when the
// report was printed.
struct TReportHeading {
    std::string plant, mixer, instrument, printed;
};

// One recipe's control charts of T1, T2 and T3, their limits from the
// report's batches of the recipe; none of a result the recipe has fewer
// than two of. In a store of several instruments a recipe's batches are
// charted per instrument (the moving range runs batch after batch of one
// mixer).
struct TRecipeControl {
    std::string recipe;
    std::string client;  // empty but in a store of several instruments
    std::array<std::optional<TControlChart>, 3> charts;
};

// What the report says, page by page: the batches' table, the totals, the
// statistics, the control charts per recipe and, with curves, the batches'
// pictures.
struct TReport {
    std::string title;  // the period, with its date
    TReportHeading heading;
    bool clients = false;                          // each row ends with its batch's client
    std::vector<std::vector<std::string>> rows;    // kReportColumns of each batch, its start local (batchrow.h)
    std::vector<std::array<bool, 3>> above;        // of each batch: T1, T2, T3 above its class's threshold
    std::vector<QImage> pictures;                  // with curves, each batch's curve on true seconds
    std::vector<std::vector<std::string>> totals;  // kTotalsColumns of each recipe, then of all
    std::string statsTitle;
    std::vector<std::vector<std::string>> stats;        // kStatsColumns of T1, T2, T3
    std::string statsSummary;                           // the count, discharged, above the threshold
    std::vector<std::vector<std::string>> recipeStats;  // kRecipeStatsColumns of each recipe
    std::vector<TRecipeControl> controls;               // of each recipe (and client), by name
};

inline constexpr std::array<const char*, 10> kReportColumns = {"id",     "start", "class", "recipe", "order",
                                                               "volume", "T1",    "T2",    "T3",     "outcome"};
inline constexpr std::array<const char*, 11> kStatsColumns = {"",       "n",    "mean",  "sd",    "min",  "max",
                                                              "s mean", "s sd", "s min", "s max", "above"};
// The totals: the volumes summed where they begin with a number.
inline constexpr std::array<const char*, 5> kTotalsColumns = {"recipe", "batches", "discharged", "above", "volume"};
// The values of T1, T2 and T3 per recipe.
inline constexpr std::array<const char*, 15> kRecipeStatsColumns = {
    "recipe", "T1 n", "T1 mean", "T1 sd", "T1 max", "T2 n",    "T2 mean", "T2 sd",
    "T2 max", "T3 n", "T3 mean", "T3 sd", "T3 max", "batches", "above"};

// STATS as the report shows them: the count, discharged, above the
// threshold; and a row of kStatsColumns for each of T1, T2 and T3.
std::string StatsSummary(const archive::TGroupStats& stats);
std::vector<std::vector<std::string>> StatsRows(const archive::TGroupStats& stats);

// The report of BATCHES with the statistics STATS under STATSTITLE; with
// CURVES each batch's picture, its curve read from STORE. With CLIENTS (a
// store of several instruments) each row ends with the client of its batch.
TReport MakeReport(archive::TBatchSource& store, std::string title, TReportHeading heading,
                   const std::vector<archive::TBatchRecord>& batches, std::string statsTitle,
                   const archive::TGroupStats& stats, bool curves, const std::vector<std::string>* clients = nullptr);

// The heading of a report printed at NOWUTCMS by the instrument of the
// configuration on ROOT (settings.h); throws TFault.
TReportHeading ReportHeading(const std::filesystem::path& root, int64_t nowUtcMs);

// REPORT as a PDF file at PATH (A4 landscape, reportlayout.h); throws TFault.
void PrintReport(const TReport& report, const std::filesystem::path& path);

}  // namespace batches
