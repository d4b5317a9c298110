// A slider with the classic control's semantics: a vertical one has
// position 0 at the top; an assigned position is clamped to Min..Max; the
// change handler runs for every change of position, from the operator or the
// program, and never for an assignment that leaves it where it is.
#pragma once

#include <QSlider>

#include <functional>

namespace toolkit {

class TTrackBar : public QSlider {
public:
    using Handler = std::function<void(QObject* sender)>;

    TTrackBar(QWidget* parent, Qt::Orientation orientation, int left, int top, int width, int height);

    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }
    int Max() const { return maximum(); }
    void SetMax(int max) { setMaximum(max); }
    void SetLineSize(int size) { setSingleStep(size); }
    void SetPageSize(int size) { setPageStep(size); }
    void SetFrequency(int ticks) { setTickInterval(ticks); }
    void SetOnChange(Handler handler) { onChange_ = std::move(handler); }

    int Tag = 0;

private:
    Handler onChange_;
};

}  // namespace toolkit
