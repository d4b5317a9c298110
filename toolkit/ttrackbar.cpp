#include "toolkit/ttrackbar.h"

namespace toolkit {

TTrackBar::TTrackBar(QWidget* parent, Qt::Orientation orientation, int left, int top, int width, int height)
    : QSlider(orientation, parent) {
    setGeometry(left, top, width, height);
    setTickPosition(QSlider::TicksBothSides);
    // Qt puts a vertical slider's minimum at the bottom; the classic one at the top.
    setInvertedAppearance(orientation == Qt::Vertical);
    setInvertedControls(orientation == Qt::Vertical);
    connect(this, &QSlider::valueChanged, this, [this] {
        if (onChange_) onChange_(this);
    });
}

}  // namespace toolkit
