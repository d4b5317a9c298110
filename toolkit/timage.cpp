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

void TImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // One copy of the box around what changed; the painter keeps to the
    // changed parts themselves.
    painter.drawImage(event->rect(), Canvas.Image(), event->rect());
}

}  // namespace toolkit
