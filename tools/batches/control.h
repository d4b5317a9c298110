// control: an individuals and moving-range chart of one result over the
// batches chosen, its limits from them or from a baseline period.
#pragma once

#include "tools/batches/options.h"

namespace batches {

inline constexpr TOption kResultOption{"--result", "T", "with control: the result charted, t1, t2 or t3"};
inline constexpr TOption kClassOption{"--class", "N", "with control: batches of class N"};
inline constexpr TOption kBaselineOption{"--baseline", "WHEN..WHEN",
                                         "with control: the limits from the batches started in that period"};

extern const TCommand kControl;
int RunControl(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace batches
