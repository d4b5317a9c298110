#include "toolkit/tupdown.h"

#include <QMouseEvent>

namespace toolkit {

namespace {

QToolButton* Button(QWidget* parent, Qt::ArrowType arrow, int left, int width, int height) {
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setGeometry(left, 0, width, height);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent, int left, int top, int width, int height)
    : QWidget(parent),
      down_(Button(this, Qt::LeftArrow, 0, width / 2, height)),
      up_(Button(this, Qt::RightArrow, width / 2, width - width / 2, height)) {
    setGeometry(left, top, width, height);
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
    down_->installEventFilter(this);
    up_->installEventFilter(this);
}

void TUpDown::Step(int direction) {
    const int16_t before = position_;
    int next = position_ + direction * Increment;
    if (direction > 0 && next > Max) next = Max;
    if (direction < 0 && next < Min) next = Min;
    position_ = static_cast<int16_t>(next);
    bool allow = true;
    if (onChanging_) onChanging_(this, allow);
    if (!allow) position_ = before;
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* button = static_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (button->rect().contains(mouse->position().toPoint())) {
            // Once the button has taken the release and its last step.
            QMetaObject::invokeMethod(
                this, [this] { if (onMouseUp_) onMouseUp_(this); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace toolkit
