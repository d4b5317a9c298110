// An image control: shows its canvas, which keeps whatever is drawn on it,
// shown or hidden.
#pragma once

#include "toolkit/tcanvas.h"

#include <QRect>
#include <QWidget>

namespace toolkit {

class TImage : public QWidget {
public:
    TImage(QWidget* parent, int left, int top, int width, int height);

    TCanvas Canvas;
    int Width() const { return Canvas.Width(); }
    int Height() const { return Canvas.Height(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect changed_;  // the box of every change since the last paint
};

}  // namespace toolkit
