// The batch record the tests start from: one finished batch with every
// field set, which each test's fixture changes where its case differs.
#pragma once

#include "archive/record.h"

namespace testsupport {

// Batch 1, 2026-12-15T08:00:00+01:00 to 08:02:05, class 2, codes "2 0",
// order 4711, recipe R12, state "ok", volume "2.5", level 70, times 6 and
// 15 s, range 100; discharged, its three results taken (65°/6s, 72°/21s,
// 81°/15s); a curve of 3 steps and 6 ticks; revision 1, the chart not full.
archive::TBatchRecord FinishedBatch();

}  // namespace testsupport
