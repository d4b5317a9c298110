#include "toolkit/timage.h"

#include <QPaintEvent>
#include <QPainter>

namespace toolkit {

TImage::TImage(QWidget* parent, int left, int top, int width, int height) : QWidget(parent), Canvas(width, height) {
    setGeometry(left, top, width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the pixels the operations changed are repainted, as one box: the
    // operations since the last paint (the needle's move is four of them)
    // give Qt one rectangle to paint, which it copies far more cheaply than
    // a region of several. A hidden image asks for nothing (Qt drops the
    // request).
    Canvas.OnChange = [this](const QRect& changed) {
        changed_ |= changed;
        update(changed_);
    };
}

void TImage::paintEvent(QPaintEvent* /*event*/) {
    changed_ = QRect();
    QPainter painter(this);
    // The whole canvas from the widget's origin; the painter keeps to the
    // parts that changed. A copy of only their box would be laid on the
    // screen's pixels from its own corner: at a fractional scale
    // (QT_SCALE_FACTOR 1.25) its pixels would fall otherwise than those of a
    // full repaint, leaving seams.
    painter.drawImage(0, 0, Canvas.Image());
}

}  // namespace toolkit
