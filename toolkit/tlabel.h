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
    // The size each caption fitted, worked out once per font: a label that
    // shows a changing number re-fits only for a caption it has not had.
    QHash<QString, QSize> fitted_;
};

}  // namespace toolkit
