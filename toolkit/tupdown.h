// A horizontal up-down control: the left button steps the position down,
// the right one up. Only the mouse's left button works it. A press is one
// step at once; held, the button repeats after kDelay ms and then every
// kInterval ms, timed by the tick counter of the OS services. Each step runs
// OnChanging (the position already moved; a false AllowChange takes the
// step back). A release of the mouse's left button anywhere over the
// control, on either button, runs OnMouseUp. Assigning Position runs no
// handler.
#pragma once

#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace toolkit {

class TUpDown : public QWidget {
public:
    using ChangingHandler = std::function<void(QObject* sender, bool& AllowChange)>;
    using MouseUpHandler = std::function<void(QObject* sender)>;

    static constexpr uint32_t kDelay = 400;     // from the press to the first repetition
    static constexpr uint32_t kInterval = 100;  // between repetitions

    TUpDown(QWidget* parent, int left, int top, int width, int height);

    int16_t Position() const { return position_; }
    void SetPosition(int16_t position) { position_ = position; }
    int Min = 0;
    int Max = 100;
    int Increment = 1;

    void SetOnChanging(ChangingHandler handler) { onChanging_ = std::move(handler); }
    void SetOnMouseUp(MouseUpHandler handler) { onMouseUp_ = std::move(handler); }

    // One step: +1 up, -1 down.
    void Step(int direction);

    // The repetition timer's handler: the steps that the time the button
    // has been held calls for, then the timer set for the next one.
    void Repeat();

    QToolButton* Down() const { return down_; }
    QToolButton* Up() const { return up_; }

    int Tag = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int16_t position_ = 0;
    QToolButton* down_;
    QToolButton* up_;
    ChangingHandler onChanging_;
    MouseUpHandler onMouseUp_;
    QTimer repeat_;
    int held_ = 0;  // direction of the button held, 0: none
    uint32_t pressedAt_ = 0;
    uint32_t repeats_ = 0;
};

}  // namespace toolkit
