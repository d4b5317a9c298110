// A label: a caption in the label's font colour, on its own opaque colour or
// transparent; with AutoSize it takes the width of its caption, its left
// edge staying where it is.
#pragma once

#include "toolkit/tcanvas.h"

#include <QBrush>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <memory>
#include <optional>

namespace toolkit {

class TLabel : public QLabel {
public:
    TLabel(QWidget* parent, int left, int top, int width, int height);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    // The caption of VALUE in decimal, as QString::number writes it; the
    // same number again makes no text (the dial's value stands on most
    // ticks).
    void SetNumber(int64_t value);

    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);

    // An opaque background of COLOR.
    void SetColor(TColor color);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

protected:
    void changeEvent(QEvent* event) override;
    // The caption with the pixels QLabel gives it, from its kept layout.
    void paintEvent(QPaintEvent* event) override;

private:
    // The caption shown, laid out as QLabel lays out a caption of one line
    // (none for a caption QLabel lays out otherwise), and the size each
    // caption fitted: a label showing a changing number shapes a caption
    // once as it comes, not on every paint and again for its size, and lays
    // out only captions whose size it has not had. Both hold while the font,
    // the style and the layout the constructor sets (no frame, margin or
    // indent, plain text, left and top) stay: a font or style change clears
    // them (changeEvent); nothing changes that layout afterwards. Past
    // kFittedCaptions, Fit clears the sizes and starts again.
    const QTextLayout* Layout();
    void Fit();
    // The label's pixels for its caption as PAINTER paints them (background,
    // then the caption), drawn once into a face of the label's size and
    // copied after; none where a face could not give the very same pixels.
    const QImage* Face(QPainter& painter, const QBrush& ink);

    std::optional<int64_t> number_;  // the number the caption shows, if SetNumber wrote it
    TColor fontColor_ = clBlack;
    bool autoSize_ = true;
    std::unique_ptr<QTextLayout> layout_;
    QString laidOut_;  // the caption of layout_
    QHash<QString, QSize> fitted_;
    // A face holds for its caption, its ink and paper colours, the label's
    // size and the pixel format of the image painted on (the pixels of text
    // blended on a background depend on all of them, and on the font and
    // style: a change of either clears the faces). Past kFaces, Face clears
    // them and starts again.
    struct TFace {
        QRgb ink = 0, paper = 0;
        QImage pixels;
    };
    QHash<QString, TFace> faces_;
};

}  // namespace toolkit
