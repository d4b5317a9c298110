// Archived batches drawn by the chart's own code (monitor::TChart), so that a
// plot of a batch is the chart the instrument drew while it ran.
#pragma once

#include "archive/record.h"
#include "monitor/chart.h"

#include <QImage>

#include <string>
#include <vector>

namespace batches {

// The chart's image on the instrument's window.
inline constexpr int kChartWidth = 384;
inline constexpr int kChartHeight = 177;

// Draws BATCH on CHART as the cycle drew it: the batch start's chart (grid,
// control times, its class's threshold line at the batch's level), every
// step of the curve with the T1 and T3 marks at the steps they were taken
// at, and the T2 mark at discharge.
void ReplayBatch(monitor::TChart& chart, const archive::TBatchRecord& batch);

// The first of BATCHES (read with their curves) as the chart drew it; the
// curve of every other one over it in a colour of its own, and then a
// legend below the chart naming each batch (id, start, recipe). One batch
// alone is the chart's image exactly.
QImage PlotBatches(const std::vector<archive::TBatchRecord>& batches);

// The curves of BATCHES over the start chart of the first, each in a colour
// of its own, and their mean curve (per step, the mean displayed value of
// the batches that reached that step) in black over them; a legend below
// names the mean with CAPTION. BATCHES is not empty.
QImage PlotMean(const std::vector<archive::TBatchRecord>& batches, const std::string& caption);

}  // namespace batches
