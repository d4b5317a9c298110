/*
 * Keeps a label's size and palette in step with its caption and colours. A new caption or
 * SetAutoSize leads to Fit, which resizes the label around its fixed top-left corner; the colour
 * setters touch the palette only. The constructor does not fit, so the given size stands until one
 * of those two calls.
 */
#include "toolkit/tlabel.h"

#include <QEvent>

namespace toolkit {

TLabel::TLabel(QWidget* parent, int left, int top, int width, int height) : QLabel(parent) {
    setGeometry(left, top, width, height);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setIndent(0);
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const QString& caption) {
    if (caption == text()) return;
    setText(caption);
    Fit();
}

void TLabel::SetFontColor(TColor color) {
    if (color == fontColor_) return;
    fontColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(color));
    setPalette(p);
}

void TLabel::SetColor(TColor color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(color));
    setPalette(p);
    setAutoFillBackground(true);
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    Fit();
}

void TLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitted_.clear();
    QLabel::changeEvent(event);
}

namespace {

// Captions a label keeps the fitted size of; when full, it starts again.
constexpr size_t kFittedCaptions = 256;

}  // namespace

// A caption not yet measured gives a default QSize, which is invalid, and only then is sizeHint
// asked; it measures the text already set, so setText must come first.
void TLabel::Fit() {
    if (!autoSize_) return;
    const QString caption = text();
    QSize fit = fitted_.value(caption);
    if (!fit.isValid()) {
        if (static_cast<size_t>(fitted_.size()) >= kFittedCaptions) fitted_.clear();
        fit = sizeHint();
        fitted_.insert(caption, fit);
    }
    if (fit != size()) setGeometry(x(), y(), fit.width(), fit.height());
}

}  // namespace toolkit
