/*
 * Turns mouse events on two arrow buttons into position steps. The event filter records the
 * direction and time of a press, makes the first step and starts a single-shot timer; Repeat makes
 * the later steps and rearms the timer until a release clears held_.
 */
#include "toolkit/tupdown.h"

#include "toolkit/core/osservices.h"

#include <QMouseEvent>

namespace toolkit {

namespace {

QToolButton* Button(QWidget* parent, Qt::ArrowType arrow, int left, int width, int height) {
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setGeometry(left, 0, width, height);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent, int left, int top, int width, int height)
    : QWidget(parent),
      down_(Button(this, Qt::LeftArrow, 0, width / 2, height)),
      up_(Button(this, Qt::RightArrow, width / 2, width - width / 2, height)) {
    setGeometry(left, top, width, height);
    down_->installEventFilter(this);
    up_->installEventFilter(this);
    repeat_.setSingleShot(true);
    repeat_.setTimerType(Qt::PreciseTimer);
    connect(&repeat_, &QTimer::timeout, this, [this] { Repeat(); });
}

// The handler sees the position already limited: from 98 with Increment 5 and Max 100 it sees 100.
// It runs even when the limit leaves the position unchanged.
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

void TUpDown::Repeat() {
    if (held_ == 0) return;
    // Steps are counted from the time held, so a late timer catches up. At 650 ms, due is 1 + 250
    // / 100 = 3 (for 400, 500 and 600), and the next is set for 700, 50 ms on. Unsigned
    // subtraction keeps the difference right when the counter wraps.
    const uint32_t held = Os().TickCount() - pressedAt_;
    const uint32_t due = held < kDelay ? 0 : 1 + (held - kDelay) / kInterval;
    while (repeats_ < due) {
        ++repeats_;
        Step(held_);
    }
    const uint32_t next = kDelay + repeats_ * kInterval;
    repeat_.start(static_cast<int>(next - held));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The second press of a quick double click comes as a double click.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseButtonRelease) return QWidget::eventFilter(watched, event);
    // Only the left button works the control: a stray right or middle click
    // neither steps nor saves, nor ends a hold of the left one.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return QWidget::eventFilter(watched, event);
    const auto* button = static_cast<QWidget*>(watched);
    if (press && held_ == 0) {
        held_ = button == up_ ? +1 : -1;
        pressedAt_ = Os().TickCount();
        repeats_ = 0;
        Step(held_);
        repeat_.start(static_cast<int>(kDelay));
    } else if (!press) {
        held_ = 0;
        repeat_.stop();
        // The button pressed receives the release wherever the pointer is, so the point is mapped
        // to the whole control before the test.
        if (rect().contains(button->mapTo(this, mouse->position().toPoint())) && onMouseUp_) onMouseUp_(this);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace toolkit
