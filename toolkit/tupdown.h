// A horizontal up-down control: the left button steps the position down,
// the right one up, repeating while held; each step runs OnChanging (the
// position already moved; a false AllowChange takes the step back) and a
// mouse release over the control runs OnMouseUp. Assigning Position runs
// no handler.
#pragma once

#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace toolkit {

class TUpDown : public QWidget {
public:
    using ChangingHandler = std::function<void(QObject* sender, bool& AllowChange)>;
    using MouseUpHandler = std::function<void(QObject* sender)>;

    TUpDown(QWidget* parent, int left, int top, int width, int height);

    int16_t Position() const { return position_; }
    void SetPosition(int16_t position) { position_ = position; }
    int Min = 0;
    int Max = 100;
    int Increment = 1;

    void SetOnChanging(ChangingHandler handler) { onChanging_ = std::move(handler); }
    void SetOnMouseUp(MouseUpHandler handler) { onMouseUp_ = std::move(handler); }

    // One press of a button: +1 up, -1 down.
    void Step(int direction);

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
};

}  // namespace toolkit
