// The history window's curves pane: the chosen batches on true seconds
// (timeplot.h), drawn at the pane's size as the window grows.
#pragma once

#include "archive/record.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace batches {

class TCurvePane : public QWidget {
public:
    TCurvePane();
    // Draws BATCHES (read with their curves) from now on; none: an empty pane.
    void SetBatches(std::vector<archive::TBatchRecord> batches);
    // What the pane draws, at its size (its minimum before it is laid out);
    // null when no batch is chosen.
    QImage Image() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Over a legend that had to cut or leave out an entry: every entry whole.
    bool event(QEvent* event) override;

private:
    std::vector<archive::TBatchRecord> batches_;
};

}  // namespace batches
