// TGauge: where a value stands between a minimum and a maximum, as a whole
// percentage, drawn as text only, a horizontal or vertical bar, a pie or a
// needle on a half dial, with the percentage printed over it if wanted.
#pragma once

#include "toolkit/tcanvas.h"

#include <QWidget>

#include <cstdint>
#include <stdexcept>

namespace gauges {

enum class TGaugeKind : uint8_t { gkText = 0, gkHorizontalBar = 1, gkVerticalBar = 2, gkPie = 3, gkNeedle = 4 };
enum class TBorderStyle : int32_t { bsNone = 0, bsSingle = 1 };

// A range setter refused a value.
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// X × 100 ÷ Z truncated; 0 when Z is 0. X and Z take 64 bits, so that the
// distances within a range of 32-bit ends fit.
int32_t SolveForY(int64_t X, int64_t Z);
// Y × 0.01 × Z truncated.
int32_t SolveForX(int32_t Y, int32_t Z);

// A bitmap that can take another's size.
class TBltBitmap : public toolkit::TCanvas {
public:
    TBltBitmap() : TCanvas(0, 0) {}
    // ATEMPLATE's size, filled with the colour of window frames.
    void MakeLike(const toolkit::TCanvas& ATemplate);
};

// The colour of window frames in the desktop scheme.
inline constexpr toolkit::TColor clWindowFrame = toolkit::clBlack;
// The colour of a control's face.
inline constexpr toolkit::TColor clBtnFace = toolkit::RGB(240, 240, 240);

class TGauge : public QWidget {
public:
    explicit TGauge(QWidget* AOwner);

    TGaugeKind Kind() const { return FKind; }
    bool ShowText() const { return FShowText; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    toolkit::TColor ForeColor() const { return FForeColor; }
    toolkit::TColor BackColor() const { return FBackColor; }
    int32_t MinValue() const { return FMinValue; }
    int32_t MaxValue() const { return FMaxValue; }
    int32_t Progress() const { return FCurValue; }
    int32_t PercentDone() const { return GetPercentDone(); }

    void SetGaugeKind(TGaugeKind Value);
    void SetShowText(bool Value);
    void SetBorderStyle(TBorderStyle Value);
    void SetForeColor(toolkit::TColor Value);
    void SetBackColor(toolkit::TColor Value);
    void SetMinValue(int32_t Value);
    void SetMaxValue(int32_t Value);
    void SetProgress(int32_t Value);
    void AddProgress(int32_t Value);

    // The control's own colour and font (the pie and needle forms fill with
    // the colour; the percentage is written in the font).
    toolkit::TColor Color = clBtnFace;
    toolkit::TFont Font;

    // True while a stored form is being loaded: the range checks are off.
    bool Loading = false;

    // The picture Paint puts on the screen.
    QImage Picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t GetPercentDone() const;
    void Changed();
    // Stores VALUE in FIELD and repaints, unless it is there already.
    template <class T>
    void Assign(T& field, T value) {
        if (field == value) return;
        field = value;
        Changed();
    }
    void Compose(toolkit::TCanvas& TheImage) const;
    void PaintBackground(toolkit::TCanvas& AnImage) const;
    void PaintAsText(toolkit::TCanvas& AnImage, const toolkit::TRect& PaintRect) const;
    void PaintAsNothing(toolkit::TCanvas& AnImage, const toolkit::TRect& PaintRect) const;
    void PaintAsBar(toolkit::TCanvas& AnImage, const toolkit::TRect& PaintRect) const;
    void PaintAsPie(toolkit::TCanvas& AnImage, const toolkit::TRect& PaintRect) const;
    void PaintAsNeedle(toolkit::TCanvas& AnImage, const toolkit::TRect& PaintRect) const;

    int32_t FMinValue = 0;
    int32_t FMaxValue = 100;
    int32_t FCurValue = 0;
    TGaugeKind FKind = TGaugeKind::gkHorizontalBar;
    bool FShowText = true;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    toolkit::TColor FForeColor = toolkit::clBlack;
    toolkit::TColor FBackColor = toolkit::clWhite;
};

}  // namespace gauges
