/*
 * Runs one QTimer whenever the enabled flag, a positive interval and a handler are all present;
 * the setters store their value and leave the decision to Update.
 */
#include "toolkit/ttimer.h"

namespace toolkit {

TTimer::TTimer(QObject* owner, int interval) : QObject(owner), interval_(interval) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (onTimer_) onTimer_(this);
    });
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(int interval) {
    if (interval == interval_) return;
    interval_ = interval;
    Update();
}

void TTimer::SetOnTimer(Handler handler) {
    onTimer_ = std::move(handler);
    Update();
}

// Stopping first makes any change restart the full interval.
void TTimer::Update() {
    timer_.stop();
    if (enabled_ && interval_ > 0 && onTimer_) timer_.start(interval_);
}

}  // namespace toolkit
