#include "toolkit/timage.h"

#include <QPainter>

namespace toolkit {

TImage::TImage(QWidget* parent, int left, int top, int width, int height) : QWidget(parent), Canvas(width, height) {
    setGeometry(left, top, width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Canvas.OnChange = [this] { update(); };
}

void TImage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(0, 0, Canvas.Image());
}

}  // namespace toolkit
