/*
 * Paints the chosen batches' curves as one image and shows the whole legend as a tooltip. Nothing
 * is kept between paints but the batches: image and tooltip each lay out anew at the pane's
 * present size.
 */
#include "tools/batches/curvepane.h"

#include "tools/batches/timeplot.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QToolTip>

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

bool TCurvePane::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || batches_.empty()) return QWidget::event(event);
    // The same size as in Image(), which is painted from the pane's corner, so the mouse position
    // can be tested against the legend's box directly.
    const QSize size = this->size().expandedTo(minimumSize());
    const TTimePicture picture = LayOutTime(batches_, false, {size.width(), size.height()});
    const auto* help = static_cast<QHelpEvent*>(event);
    if (picture.legendShort && picture.layout.legend.contains(help->pos())) {
        QToolTip::showText(help->globalPos(), QStringList(picture.legend.begin(), picture.legend.end()).join('\n'),
                           this);
    } else {
        // Elsewhere an earlier tooltip is taken away and the event is left ignored.
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void TCurvePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Image());
}

}  // namespace batches
