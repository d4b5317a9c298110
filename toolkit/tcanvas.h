// A drawing surface with the classic desktop toolkit's rules, over a QImage
// (RGB32). The window's drawing code relies on each of them:
//   - a box (X1, Y1)-(X2, Y2) covers the pixels X1..X2-1 and Y1..Y2-1: a
//     rectangle's or an ellipse's right and bottom edges are left out;
//   - LineTo paints from the pen position up to, not including, its end;
//   - the pen is Pen.Width pixels wide; a dotted pen's line paints kDotOn
//     pixels and leaves kDotOff, over and over;
//   - the pen mode applies to lines, outlines and the fill of shapes alike,
//     each with its own colour (the pen's, the brush's): copy paints the
//     colour, white paints white, black black, and not-xor makes a pixel
//     NOT(colour XOR pixel), so that drawing the same twice restores it; each
//     pixel of one operation is painted once;
//   - FillRect paints with the brush whatever the pen mode;
//   - text is not affected by the pen mode; it is opaque on a solid brush
//     and transparent on a clear one;
//   - Draw and CopyRect combine by CopyMode: copy, blackness, or the source
//     XOR the pixel;
//   - no antialiasing anywhere, opaque colours only (the raster modes need
//     both);
//   - OnChange is told the box of the pixels an operation changed.
// Two caches make the window's repeated drawing cheap, each giving the
// pixels it would give without them: the stamps of texts drawn before, and
// the pixels of the last ellipse or pie (see where each is declared).
#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace toolkit {

// Colours as 0xFFRRGGBB.
using TColor = QRgb;
constexpr TColor RGB(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clWhite = RGB(255, 255, 255);
inline constexpr TColor clSilver = RGB(192, 192, 192);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clRed = RGB(255, 0, 0);
inline constexpr TColor clLime = RGB(0, 255, 0);
inline constexpr TColor clGreen = RGB(0, 128, 0);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clPurple = RGB(128, 0, 128);

enum class TPenMode { pmCopy, pmBlack, pmWhite, pmNotXor };
enum class TPenStyle { psSolid, psDot };
enum class TBrushStyle { bsSolid, bsClear };
enum class TCopyMode { cmSrcCopy, cmBlackness, cmSrcInvert };

// Left, Top inclusive; Right, Bottom exclusive.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TFont {
    QString Name = "MS Sans Serif";
    int Size = 8;  // points at 96 dpi
    bool Bold = false;
    TColor Color = clBlack;
};

// The dotted pen: so many pixels on, then so many off.
inline constexpr int kDotOn = 2;
inline constexpr int kDotOff = 2;

class TCanvas {
public:
    TCanvas(int width, int height);       // white
    void SetSize(int width, int height);  // white again

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    const QImage& Image() const { return image_; }
    TColor Pixel(int x, int y) const { return image_.pixel(x, y); }

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = TCopyMode::cmSrcCopy;
    QPoint PenPos;

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    // The part of the ellipse in the box from the radial through (X3, Y3)
    // counter-clockwise to the radial through (X4, Y4); the whole ellipse
    // when the two radials coincide.
    void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void FillRect(const TRect& Rect);  // with the brush, whatever the pen mode
    void TextOut(int X, int Y, const QString& Text);
    // TextOut clipped to RECT.
    void TextRect(const TRect& Rect, int X, int Y, const QString& Text);
    int TextWidth(const QString& Text) const;
    int TextHeight(const QString& Text) const;
    // SOURCE's whole image at (X, Y), combined by CopyMode.
    void Draw(int X, int Y, const TCanvas& Source);
    void CopyRect(const TRect& Dest, const TCanvas& Source, const TRect& Src);

    // Runs after every drawing operation that changed a pixel, with the box
    // of the pixels it changed (a control showing the canvas repaints that
    // box). An operation that leaves every pixel as it was does not run it.
    std::function<void(const QRect& changed)> OnChange;

    // A text drawn once is kept as a stamp of its pixels and copied when the
    // same text is drawn again in the same font; false lays out and draws
    // every text anew. Both give the same pixels.
    bool KeepTexts = true;

    // A text as it was drawn: where, what, in which colour.
    struct TTextDrawn {
        int X, Y;
        QString Text;
        TColor Color;
    };
    // When set, every text drawn is added to it, so that a test can read
    // what was written where; the pixels are the same either way.
    std::vector<TTextDrawn>* TextsDrawn = nullptr;

    // The font as Qt renders it: the name, a pixel height from the size at
    // 96 dpi, bold, no antialiasing.
    QFont QtFont() const;

private:
    // Marks the pixels a wide pen's dots touch in one line, so that each is
    // painted once.
    class Coverage;
    // A text's pixels as the font draws them, without the brush's box, over
    // AREA (relative to the text's top-left corner): the box and every pixel
    // of ink. 0 where there is no ink. A stamp is never stale: it is found
    // by its text and font (name, size, bold, colour), all that its pixels
    // depend on (the fonts Qt has are taken to stay for the program's run).
    // ON BRUSH depends on the brush too: TextRect makes it again whenever the
    // brush's style or colour is not BRUSH's.
    struct TextStamp {
        QString text;
        TFont font;
        int width = 0, height = 0;  // the box the brush fills
        QRect area;
        std::vector<QRgb> ink;
        bool exact = false;  // false: a pixel was blended; drawn anew each time
        // The same pixels as they end on the brush last used: the ink, the
        // brush in the box when it is solid, 0 where the text leaves alone.
        std::vector<QRgb> onBrush;
        TBrush brush;
    };

    // Makes the image's pixels this canvas's own for an operation's Put and
    // At (a copy of the image someone kept stays as it was).
    void Open() {
        pixels_ = reinterpret_cast<QRgb*>(image_.bits());
        stride_ = static_cast<ptrdiff_t>(image_.bytesPerLine() / sizeof(QRgb));
        width_ = image_.width(), height_ = image_.height();
    }
    QRgb At(int x, int y) const { return pixels_[y * stride_ + x]; }
    // Sets one pixel, noting it in the box of changed pixels if it changes.
    void Put(int x, int y, QRgb colour) {
        QRgb& p = pixels_[y * stride_ + x];
        if (p == colour) return;
        p = colour;
        Touched(x, y);
    }
    void Touched(int x, int y) {
        changed_.left = std::min(changed_.left, x), changed_.right = std::max(changed_.right, x);
        changed_.top = std::min(changed_.top, y), changed_.bottom = std::max(changed_.bottom, y);
    }
    // What COLOUR paints over the pixel WAS in the pen mode MODE.
    static QRgb InMode(TPenMode mode, TColor colour, QRgb was) {
        switch (mode) {
        case TPenMode::pmCopy: return colour;
        case TPenMode::pmBlack: return clBlack;
        case TPenMode::pmWhite: return clWhite;
        case TPenMode::pmNotXor: return ~(colour ^ was) | 0xFF000000u;
        }
        return was;
    }
    // One pixel, if it is on the image, in the pen mode with COLOUR.
    void Plot(int x, int y, TColor colour) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        Put(x, y, InMode(Pen.Mode, colour, At(x, y)));
    }
    void Span(int x0, int x1, int y, TColor colour);
    // The pixels of the last ellipse or pie, kept for the next one of the
    // same box, radials and pen width (the dial's hub is drawn twice a tick).
    // They depend on nothing else (colours and the pen mode are applied as
    // they are painted, the image's edges too), so they are never stale;
    // Ellipse and Pie work them out again for any other KEY.
    struct ShapePixels {
        using Key = std::array<int, 10>;  // the kind, the eight coordinates, the pen width
        Key key{-1};
        std::vector<QPoint> outline, inside;
    };
    void PaintShape();
    // Ends an operation: OnChange with the box of what it changed.
    void Changed();
    TextStamp* Stamp(const QString& text);
    void DrawText(const QRect& clip, int x, int y, const QString& text);

    QImage image_;
    QRgb* pixels_ = nullptr;  // set by Open
    ptrdiff_t stride_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> stamps_;  // coverage marks, one per pixel once a wide pen drew
    uint32_t generation_ = 0;
    struct {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
    } changed_;
    // The stamps made so far, at most kKeptTexts (texts past them are drawn
    // anew each time); kept for the canvas's life, never cleared: a new size
    // or other pixels leave them true (TextRect clips a stamp to the image).
    std::vector<TextStamp> texts_;
    size_t lastText_ = 0;  // the stamp drawn last: the first one looked at
    ShapePixels shape_;    // replaced by the next other shape, never stale
};

}  // namespace toolkit
