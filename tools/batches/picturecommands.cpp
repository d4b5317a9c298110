// The picture commands as the command line knows them; they run in the
// pictures library (programs.h).
#include "tools/batches/commands.h"
#include "tools/batches/picturesize.h"

namespace batches {

namespace {

constexpr TOption kPlotOptions[] = {kOutputOption, kRecipeOption, kSinceOption,
                                    kUntilOption,  kSizeOption,   kAsChartOption};
constexpr TOption kReportOptions[] = {kDayOption, kShiftOption, kOutputOption};
constexpr TOption kViewOptions[] = {kSinceOption, kUntilOption, kRecipeOption, kOrderOption};

}  // namespace

const TCommand kPlot{"plot", "ID...", "batches' curves on true seconds, overlaid, to PNG or SVG", kPlotOptions,
                     nullptr};
const TCommand kReport{"report", "", "a day's or a shift's batches as a printable PDF", kReportOptions, nullptr};
const TCommand kView{"view", "", "a window: the list, filters, the chosen batches' curves, stats, export", kViewOptions,
                     nullptr};

}  // namespace batches
