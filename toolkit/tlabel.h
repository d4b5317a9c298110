// A label: a caption in the label's font colour, on its own opaque colour or
// transparent; with AutoSize it takes the width of its caption, its left
// edge staying where it is.
#pragma once

#include "toolkit/tcanvas.h"

#include <QHash>
#include <QLabel>
#include <QSize>
#include <QString>

namespace toolkit {

class TLabel : public QLabel {
public:
    TLabel(QWidget* parent, int left, int top, int width, int height);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);

    // An opaque background of COLOR.
    void SetColor(TColor color);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Fit();

    TColor fontColor_ = clBlack;
    bool autoSize_ = true;
    // The size each caption fitted (sizeHint), so that a label showing a
    // changing number lays out only captions it has not had. The sizes hold
    // while the font, the style and the layout the constructor sets (no
    // margin or indent, plain text) stay: a font or style change clears them
    // (changeEvent); nothing changes that layout afterwards. Past
    // kFittedCaptions, Fit clears them and starts again.
    QHash<QString, QSize> fitted_;
};

}  // namespace toolkit
