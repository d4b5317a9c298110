// The printable report of a period's batches: a table with a small picture
// of each curve, and the period's statistics. The report command prints a
// day or a shift; the window prints its selection in the same form.
#pragma once

#include "archive/store.h"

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

// What the report says, page by page.
struct TReport {
    std::string title;
    std::vector<std::vector<std::string>> rows;  // kReportColumns of each batch
    std::vector<QImage> pictures;                // each batch's curve on true seconds
    std::string statsTitle;
    std::vector<std::vector<std::string>> stats;  // kStatsColumns of T1, T2, T3
    std::string statsSummary;                     // the count, discharged, above the threshold
};

inline constexpr std::array<const char*, 8> kReportColumns = {"id", "start", "recipe", "order",
                                                              "T1", "T2",    "T3",     "outcome"};
inline constexpr std::array<const char*, 11> kStatsColumns = {"",       "n",    "mean",  "sd",    "min",  "max",
                                                              "s mean", "s sd", "s min", "s max", "above"};

// STATS as the report shows them: the count, discharged, above the
// threshold; and a row of kStatsColumns for each of T1, T2 and T3.
std::string StatsSummary(const archive::TGroupStats& stats);
std::vector<std::vector<std::string>> StatsRows(const archive::TGroupStats& stats);

// The report of BATCHES (their curves read from STORE) with the statistics
// STATS under STATSTITLE.
TReport MakeReport(archive::TStore& store, std::string title, const std::vector<archive::TBatchRecord>& batches,
                   std::string statsTitle, const archive::TGroupStats& stats);

// REPORT as a PDF file at PATH (A4 landscape); throws TFault.
void PrintReport(const TReport& report, const std::filesystem::path& path);

}  // namespace batches
