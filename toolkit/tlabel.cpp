#include "toolkit/tlabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextLine>

#include <algorithm>

namespace toolkit {

TLabel::TLabel(QWidget* parent, int left, int top, int width, int height) : QLabel(parent) {
    move(left, top);
    // A fixed size: the label alone sizes itself (Fit), so that a new caption
    // asks its parent for no relayout (QLabel posts one on every change of
    // text to a parent without a layout, unless the size is fixed).
    setFixedSize(width, height);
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitted_.clear();
        layout_.reset();
    }
    QLabel::changeEvent(event);
}

namespace {

// Captions a label keeps the fitted size of; when full, it starts again.
constexpr size_t kFittedCaptions = 256;

// Whether QLabel draws CAPTION as one line laid out as it stands, left to
// right: no line breaks, tabs, string separators or right-to-left text,
// which its text formatting rewrites or turns. The kept layout is exactly
// that line; other captions QLabel lays out and paints itself.
bool OneLine(const QString& caption) {
    return !caption.isRightToLeft() && std::none_of(caption.begin(), caption.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
               c == QChar(0x9c);
    });
}

}  // namespace

const QTextLayout* TLabel::Layout() {
    const QString caption = text();
    if (layout_ && laidOut_ == caption) return layout_.get();
    layout_.reset();
    laidOut_ = caption;
    if (!OneLine(caption) || caption.isEmpty()) return nullptr;
    // The line as QPainter's text formatting makes it for a label: left to
    // right, trailing spaces kept, no wrap, at the top left corner.
    layout_ = std::make_unique<QTextLayout>(caption, font(), this);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    QTextLine line = layout_->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout_->endLayout();
    return layout_.get();
}

void TLabel::Fit() {
    if (!autoSize_) return;
    const QString caption = text();
    QSize fit = fitted_.value(caption);
    if (!fit.isValid()) {
        if (static_cast<size_t>(fitted_.size()) >= kFittedCaptions) fitted_.clear();
        // The size hint of a label without frame, margin or indent: the
        // line's box, rounded out to whole pixels.
        if (const QTextLayout* layout = Layout()) {
            const QTextLine line = layout->lineAt(0);
            fit = QRectF(0, 0, line.naturalTextWidth(), line.height()).toAlignedRect().size();
        } else {
            fit = sizeHint();
        }
        fitted_.insert(caption, fit);
    }
    if (fit != size()) setFixedSize(fit);
}

void TLabel::paintEvent(QPaintEvent* event) {
    const QTextLayout* layout = Layout();
    if (!layout) return QLabel::paintEvent(event);
    QPainter painter(this);
    // The pen the style draws a label's text with: the foreground colour of
    // the palette's group for the label's state.
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    layout->draw(&painter, contentsRect().topLeft());
}

}  // namespace toolkit
