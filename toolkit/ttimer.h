// A timer with the classic control's semantics: it ticks only while it is
// enabled and has a handler, a new interval restarts the count, and setting
// a value it already has changes nothing.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace toolkit {

class TTimer : public QObject {
public:
    using Handler = std::function<void(QObject* sender)>;

    explicit TTimer(QObject* owner, int interval = 1000);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int interval);
    void SetOnTimer(Handler handler);
    // Counts the interval again from now. Timers of one thread restarted
    // one after the other, with intervals that divide one another, stay in
    // step: a slower one's tick comes in the same wake of the thread as a
    // faster one's, after it.
    void Restart() { Update(); }

    bool Running() const { return timer_.isActive(); }

    int Tag = 0;

private:
    void Update();

    QTimer timer_;
    Handler onTimer_;
    bool enabled_ = true;
    int interval_;
};

}  // namespace toolkit
