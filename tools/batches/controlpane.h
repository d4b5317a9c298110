// The history window's control chart tab: a result's control chart of the
// batches the list shows, its limits from them; a click on a point chooses
// its batch. A moving range belongs to one mixer's batches in turn, so
// batches of several instruments (the plant-wide database) are not charted
// together: the pane asks for one.
#pragma once

#include "tools/batches/batchmodel.h"
#include "tools/batches/controlchart.h"

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace batches {

class TControlPane : public QWidget {
public:
    // Charts the batches MODEL lists (by start, whatever the list's order),
    // anew when they change, once drawn or asked for: a list of the year
    // costs nothing while the tab is not shown.
    // CHOSEN gets the chosen point's client (empty for an archive) and id.
    TControlPane(const TBatchModel& model, std::function<void(const std::string& client, int64_t id)> chosen);

    QComboBox& Result() { return *result_; }
    // Nothing while fewer than two batches have the result, or while the
    // list holds batches of more than one instrument.
    const std::optional<TControlChart>& Chart();
    // Where the chart is drawn, and a click on it taken.
    QWidget& Canvas() { return *canvas_; }

private:
    class TCanvas;
    void Changed();

    const TBatchModel& model_;
    std::function<void(const std::string&, int64_t)> chosen_;
    bool due_ = true;     // the chart is to be made again
    std::string client_;  // the instrument whose batches are charted
    bool mixed_ = false;  // the list holds batches of several instruments
    std::optional<TControlChart> chart_;
    QComboBox* result_;
    QWidget* canvas_;  // a TCanvas
};

}  // namespace batches
