#include "toolkit/tlabel.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>
#include <QTextLine>

#include <algorithm>
#include <cmath>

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
    number_.reset();
    if (caption == text()) return;
    setText(caption);
    Fit();
}

void TLabel::SetNumber(int64_t value) {
    if (number_ == value) return;
    SetCaption(QString::number(value));
    number_ = value;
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
        faces_.clear();
    }
    QLabel::changeEvent(event);
}

namespace {

// Captions a label keeps the fitted size of; when full, it starts again.
constexpr size_t kFittedCaptions = 256;
// Captions a label keeps the face of (the dial's range of 100 shows 121
// captions; a face of three digits is about 1 KiB); when full, it starts again.
constexpr size_t kFaces = 128;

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

const QImage* TLabel::Face(QPainter& painter, const QBrush& ink) {
    // Only where the face's pixels fall on the image's pixels one to one: an
    // image painted at whole pixels, the label's opaque background filled
    // with one colour (as QWidget fills it before the paint), the ink one
    // colour.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const QBrush paper = palette().brush(backgroundRole());
    if (!device || device->devType() != QInternal::Image || !autoFillBackground() ||
        painter.deviceTransform().type() > QTransform::TxTranslate ||
        painter.deviceTransform().dx() != std::floor(painter.deviceTransform().dx()) ||
        painter.deviceTransform().dy() != std::floor(painter.deviceTransform().dy()) ||
        device->devicePixelRatio() != 1 || paper.style() != Qt::SolidPattern || !paper.isOpaque() ||
        ink.style() != Qt::SolidPattern)
        return nullptr;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    const QString caption = text();
    const QRgb inkColour = ink.color().rgba(), paperColour = paper.color().rgba();
    auto kept = faces_.find(caption);
    if (kept != faces_.end() && kept->ink == inkColour && kept->paper == paperColour && kept->pixels.size() == size() &&
        kept->pixels.format() == format)
        return &kept->pixels;
    const QTextLayout* layout = Layout();
    if (!layout) return nullptr;
    if (kept == faces_.end()) {
        if (static_cast<size_t>(faces_.size()) >= kFaces) faces_.clear();
        kept = faces_.insert(caption, {});
    }
    TFace& face = *kept;
    face.ink = inkColour, face.paper = paperColour;
    QImage drawn(size(), format);
    drawn.fill(paper.color());
    {
        QPainter on(&drawn);
        on.setPen(QPen(ink, on.pen().widthF()));
        layout->draw(&on, contentsRect().topLeft());
    }
    // A copy keeps the pixels only: an image painted on keeps its paint
    // engine, a few KiB, for as long as it lives.
    face.pixels = drawn.copy();
    return &face.pixels;
}

void TLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The pen the style draws a label's text with: the foreground colour of
    // the palette's group for the label's state.
    QStyleOption option;
    option.initFrom(this);
    const QBrush ink = option.palette.brush(foregroundRole());
    if (const QImage* face = Face(painter, ink)) return painter.drawImage(0, 0, *face);
    const QTextLayout* layout = Layout();
    if (!layout) {
        painter.end();
        return QLabel::paintEvent(event);
    }
    painter.setPen(QPen(ink, painter.pen().widthF()));
    layout->draw(&painter, contentsRect().topLeft());
}

}  // namespace toolkit
