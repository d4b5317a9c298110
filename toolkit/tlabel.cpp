#include "toolkit/tlabel.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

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
    faces_.clear();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    Fit();
}

void TLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange: fitted_.clear(), faces_.clear(); break;
    case QEvent::EnabledChange: faces_.clear(); break;
    default: break;
    }
    QLabel::changeEvent(event);
}

namespace {

// Captions a label keeps the fitted size of, and faces; when full, it starts
// again.
constexpr size_t kFittedCaptions = 256;
constexpr size_t kFaces = 256;

}  // namespace

QString TLabel::FaceKey() const { return QString::number(fontColor_, 16) + u'|' + text(); }

void TLabel::paintEvent(QPaintEvent* event) {
    const auto face = rendering_ || !autoFillBackground() ? faces_.cend() : faces_.constFind(FaceKey());
    if (face != faces_.cend() && face->size() == size()) {
        QPainter painter(this);
        painter.drawImage(event->rect(), *face, event->rect());
        return;
    }
    QLabel::paintEvent(event);
    // The face is made after this paint, from the event loop: a paint cannot
    // start another of the same widget.
    if (!rendering_ && autoFillBackground()) QMetaObject::invokeMethod(this, &TLabel::KeepFace, Qt::QueuedConnection);
}

void TLabel::KeepFace() {
    const QString key = FaceKey();
    if (const auto face = faces_.constFind(key); face != faces_.cend() && face->size() == size()) return;
    if (static_cast<size_t>(faces_.size()) >= kFaces) faces_.clear();
    QImage face(size(), QImage::Format_RGB32);
    rendering_ = true;
    render(&face);
    rendering_ = false;
    faces_.insert(key, face);
}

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
