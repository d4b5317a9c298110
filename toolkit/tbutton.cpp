/*
 * Sets up push buttons and text labels at fixed positions, passing clicks to a replaceable
 * handler.
 */
#include "toolkit/tbutton.h"

namespace toolkit {

TButton::TButton(QWidget* parent, int left, int top, int width, int height, const QString& caption)
    : QPushButton(caption, parent) {
    setGeometry(left, top, width, height);
    // Otherwise Enter in a dialog could press this button.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // Looked up at each click, so SetOnClick may come later; an empty handler is skipped.
        if (onClick_) onClick_(this);
    });
}

TStaticText::TStaticText(QWidget* parent, int left, int top, int width, int height, const QString& caption)
    : QLabel(caption, parent) {
    setGeometry(left, top, width, height);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace toolkit
