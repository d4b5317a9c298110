// control: the control chart as the command line knows it; it runs in the
// pictures program (programs.h), control.cpp.
#include "tools/batches/control.h"
#include "tools/batches/picturesize.h"

namespace batches {

namespace {

constexpr TOption kControlOptions[] = {kResultOption, kRecipeOption,   kClassOption,  kOrderOption,  kSinceOption,
                                       kUntilOption,  kBaselineOption, kOutputOption, kFormatOption, kSizeOption};

}  // namespace

const TCommand kControl{"control", "", "a result's control chart, batch after batch, to PNG, SVG, CSV or JSON",
                        kControlOptions, nullptr};

}  // namespace batches
