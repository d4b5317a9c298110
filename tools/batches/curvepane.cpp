#include "tools/batches/curvepane.h"

#include "tools/batches/timeplot.h"

#include <QPainter>

namespace batches {

TCurvePane::TCurvePane() { setMinimumSize(560, 260); }

void TCurvePane::SetBatches(std::vector<archive::TBatchRecord> batches) {
    batches_ = std::move(batches);
    update();
}

QImage TCurvePane::Image() const {
    if (batches_.empty()) return {};
    const QSize size = this->size().expandedTo(minimumSize());
    return TimeImage(batches_, false, {size.width(), size.height()}, "");
}

void TCurvePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Image());
}

}  // namespace batches
