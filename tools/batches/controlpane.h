// The history window's control chart tab: a result's control chart of the
// batches the list shows, its limits from them; a click on a point chooses
// its batch.
#pragma once

#include "tools/batches/controlchart.h"

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace batches {

class TControlPane : public QWidget {
public:
    explicit TControlPane(std::function<void(int64_t id)> chosen);

    // Charts BATCHES (any order: charted by start) anew.
    void SetBatches(std::vector<archive::TBatchRecord> batches);
    QComboBox& Result() { return *result_; }
    // Nothing while fewer than two batches have the result.
    const std::optional<TControlChart>& Chart() const { return chart_; }
    // Where the chart is drawn, and a click on it taken.
    QWidget& Canvas() { return *canvas_; }

private:
    class TCanvas;
    void Recompute();

    std::function<void(int64_t)> chosen_;
    std::vector<archive::TBatchRecord> batches_;
    std::optional<TControlChart> chart_;
    QComboBox* result_;
    QWidget* canvas_;  // a TCanvas
};

}  // namespace batches
