#include "toolkit/timage.h"

#include <QPaintEvent>
#include <QPainter>

namespace toolkit {

TImage::TImage(QWidget* parent, int left, int top, int width, int height) : QWidget(parent), Canvas(width, height) {
    setGeometry(left, top, width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the pixels an operation changed are repainted; a hidden image
    // asks for nothing (Qt drops the request).
    Canvas.OnChange = [this](const QRect& changed) { update(changed); };
}

void TImage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The whole canvas from the widget's origin; the painter keeps to the
    // parts that changed. A copy of only their box would be laid on the
    // screen's pixels from its own corner: at a fractional scale
    // (QT_SCALE_FACTOR 1.25) its pixels would fall otherwise than those of a
    // full repaint, leaving seams.
    painter.drawImage(0, 0, Canvas.Image());
}

}  // namespace toolkit
