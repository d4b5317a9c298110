#include "toolkit/tlabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextLine>

#include <algorithm>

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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) kept_.clear();
    QLabel::changeEvent(event);
}

namespace {

// Captions a label keeps; when full, it starts again.
constexpr size_t kKeptCaptions = 256;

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

TLabel::Kept& TLabel::KeptFor(const QString& caption) {
    if (auto found = kept_.find(caption); found != kept_.end()) return *found;
    if (static_cast<size_t>(kept_.size()) >= kKeptCaptions) kept_.clear();
    Kept kept;
    if (OneLine(caption) && !caption.isEmpty()) {
        // The line as QPainter's text formatting makes it for a label: left
        // to right, trailing spaces kept, no wrap, at the top left corner.
        kept.layout = std::make_shared<QTextLayout>(caption, font(), this);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        kept.layout->setTextOption(option);
        kept.layout->setCacheEnabled(true);
        kept.layout->beginLayout();
        QTextLine line = kept.layout->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        kept.layout->endLayout();
    }
    return *kept_.insert(caption, kept);
}

void TLabel::Fit() {
    if (!autoSize_) return;
    Kept& kept = KeptFor(text());
    if (!kept.fit.isValid()) {
        // The size hint of a label without frame, margin or indent: the
        // line's box, rounded out to whole pixels.
        if (kept.layout) {
            const QTextLine line = kept.layout->lineAt(0);
            kept.fit = QRectF(0, 0, line.naturalTextWidth(), line.height()).toAlignedRect().size();
        } else {
            kept.fit = sizeHint();
        }
    }
    if (kept.fit != size()) setGeometry(x(), y(), kept.fit.width(), kept.fit.height());
}

void TLabel::paintEvent(QPaintEvent* event) {
    const std::shared_ptr<QTextLayout> layout = KeptFor(text()).layout;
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
