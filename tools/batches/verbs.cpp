/*
 * Holds the table that ties each verb to its help text, its options and the program that runs it.
 * The option arrays come first, one for each row, and Text and Picture then wrap a row with its
 * programs. Other code reaches the rows through kVerbs, or through FindVerb by name.
 */
#include "tools/batches/verbs.h"

#include <algorithm>

namespace batches {

namespace {

constexpr TOption kListOptions[] = {kSinceOption, kUntilOption,   kRecipeOption,  kOrderOption,  kExactOption,
                                    kClassOption, kOutcomeOption, kAboveOption,   kClientOption, kFormatOption,
                                    kWideOption,  kDialectOption, kDatabaseOption};
constexpr TOption kShowOptions[] = {kCurveOption, kFormatOption, kDialectOption, kDatabaseOption, kClientOption};
// The options of list without kWideOption, plus kByOption, kShiftsOption and kCapabilityOption; a
// filter added to one of the two arrays does not reach the other.
constexpr TOption kStatsOptions[] = {kByOption,     kShiftsOption, kSinceOption,   kUntilOption,    kRecipeOption,
                                     kOrderOption,  kExactOption,  kClassOption,   kOutcomeOption,  kAboveOption,
                                     kClientOption, kFormatOption, kDialectOption, kDatabaseOption, kCapabilityOption};
constexpr TOption kPlotOptions[] = {kOutputOption, kRecipeOption,  kExactOption,    kSinceOption, kUntilOption,
                                    kSizeOption,   kAsChartOption, kDatabaseOption, kClientOption};
// The period comes from kDayOption and kShiftOption here, not from kSinceOption and kUntilOption
// as in the other picture verbs.
constexpr TOption kReportOptions[] = {kDayOption,    kShiftOption,  kRecipeOption,   kExactOption,
                                      kCurvesOption, kOutputOption, kDatabaseOption, kClientOption};
constexpr TOption kViewOptions[] = {kSinceOption, kUntilOption,    kRecipeOption,
                                    kOrderOption, kDatabaseOption, kClientOption};
// The one row that takes both kOutputOption and kFormatOption.
constexpr TOption kControlOptions[] = {kResultOption, kRecipeOption,   kExactOption,    kClassOption,  kOrderOption,
                                       kSinceOption,  kUntilOption,    kBaselineOption, kOutputOption, kFormatOption,
                                       kSizeOption,   kDatabaseOption, kClientOption};

// A text command of kordavo-batches, that runs with --database in the
// database's program, so that kordavo-batches loads no PostgreSQL client.
constexpr TVerb Text(TCommand command) { return {command, Program::Batches, Program::Database}; }
// A picture command, that runs in its program on either store: it loads Qt
// and the PostgreSQL client alike.
constexpr TVerb Picture(TCommand command) { return {command, Program::Pictures, Program::Pictures}; }

// Names must differ, since FindVerb stops at the first match. "stats" runs in Batches, or in
// Database when --database is given; "plot" runs in Pictures either way.
constexpr TVerb kTable[] = {
    Text({"list", "", "one line per batch, in the order they started", kListOptions}),
    Text({"show", "ID", "the record of batch ID; with --curve its curve", kShowOptions}),
    Text({"stats", "", "per group: counts, and the spread of T1, T2 and T3", kStatsOptions}),
    Picture({"plot", "ID...", "batches' curves on true seconds, overlaid, to PNG or SVG", kPlotOptions}),
    Picture({"report", "", "a day's or a shift's batches as a printable PDF", kReportOptions}),
    Picture({"view", "", "a window: the list, filters, the chosen batches' curves, stats, export", kViewOptions}),
    Picture({"control", "", "a result's control chart, batch after batch, to PNG, SVG, CSV or JSON", kControlOptions}),
};

}  // namespace

// A view of the static table, so a pointer FindVerb returns stays valid for the whole run.
const std::span<const TVerb> kVerbs = kTable;

// The whole name must match, case included: "stat" or "Stats" gives nullptr, which the caller has
// to check.
const TVerb* FindVerb(std::string_view name) {
    const auto it = std::find_if(kVerbs.begin(), kVerbs.end(), [&](const TVerb& v) { return v.command.name == name; });
    return it == kVerbs.end() ? nullptr : &*it;
}

}  // namespace batches
