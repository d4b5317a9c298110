#include "toolkit/tcanvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace toolkit {

// Every pixel a wide pen's dots touch goes through here once: the stamp of
// the operation marks it, so a pixel two dots share is not inverted twice in
// not-xor mode.
class TCanvas::Coverage {
public:
    explicit Coverage(TCanvas& canvas) : c_(canvas) {
        c_.Open();
        // The marks are made for the first wide pen: a canvas drawn with thin
        // pens only never needs them.
        if (c_.Pen.Width > 1 && c_.stamps_.empty())
            c_.stamps_.assign(static_cast<size_t>(c_.width_) * static_cast<size_t>(c_.height_), 0u);
        if (++c_.generation_ == 0) {
            std::fill(c_.stamps_.begin(), c_.stamps_.end(), 0u);
            c_.generation_ = 1;
        }
    }

    void Paint(int x, int y, TColor colour) {
        if (x < 0 || y < 0 || x >= c_.width_ || y >= c_.height_) return;
        uint32_t& stamp = c_.stamps_[static_cast<size_t>(y) * static_cast<size_t>(c_.width_) + static_cast<size_t>(x)];
        if (stamp == c_.generation_) return;
        stamp = c_.generation_;
        c_.Plot(x, y, colour);
    }

    // A pen dot: Width × Width pixels around (x, y).
    void Dot(int x, int y, TColor colour) {
        const int w = std::max(1, c_.Pen.Width);
        const int from = -(w - 1) / 2;
        for (int dy = from; dy < from + w; ++dy)
            for (int dx = from; dx < from + w; ++dx) Paint(x + dx, y + dy, colour);
    }

private:
    TCanvas& c_;
};

TCanvas::TCanvas(int width, int height) : image_(width, height, QImage::Format_RGB32) { image_.fill(clWhite); }

void TCanvas::SetSize(int width, int height) {
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(clWhite);
    stamps_ = {};  // made again for the next wide pen, of the new size
    Touched(0, 0);
    Touched(width - 1, height - 1);
    Changed();
}

void TCanvas::Changed() {
    if (changed_.left > changed_.right) return;
    const QRect changed(QPoint(changed_.left, changed_.top), QPoint(changed_.right, changed_.bottom));
    changed_ = {};
    if (OnChange) OnChange(changed);
}

void TCanvas::MoveTo(int X, int Y) { PenPos = QPoint(X, Y); }

namespace {

// Lines are rasterised within this box; a longer line is first cut to it, so
// that a far-off point costs no time. Within it the path is exact.
constexpr double kReach = 32767.0;

bool ClipToReach(int& x0, int& y0, int& x1, int& y1) {
    auto inside = [](int v) { return v >= -kReach && v <= kReach; };
    if (inside(x0) && inside(y0) && inside(x1) && inside(y1)) return true;
    double t0 = 0, t1 = 1;
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + kReach, kReach - x0, y0 + kReach, kReach - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = static_cast<int>(std::lround(ax)), y0 = static_cast<int>(std::lround(ay));
    x1 = static_cast<int>(std::lround(bx)), y1 = static_cast<int>(std::lround(by));
    return true;
}

}  // namespace

void TCanvas::LineTo(int X, int Y) {
    Coverage cover(*this);
    int x = PenPos.x(), y = PenPos.y();
    PenPos = QPoint(X, Y);
    if (!ClipToReach(x, y, X, Y)) return Changed();
    const int dx = std::abs(X - x), sx = x < X ? 1 : -1;
    const int dy = -std::abs(Y - y), sy = y < Y ? 1 : -1;
    int err = dx + dy;
    // A pen one pixel wide meets each pixel of the line once: it paints them
    // in place (the dial's needle is two lines of about 80 pixels a move).
    // The line runs one way in x and in y, so the box of the pixels it
    // changes is that of the first and the last of them.
    const bool thin = Pen.Width <= 1, solid = Pen.Style == TPenStyle::psSolid;
    const TPenMode mode = Pen.Mode;
    const TColor colour = Pen.Color;
    QRgb* const pixels = pixels_;
    const ptrdiff_t stride = stride_;
    const int width = width_, height = height_;
    QPoint first(INT_MIN, INT_MIN), last;
    for (int step = 0; x != X || y != Y; ++step) {
        if (solid || step % (kDotOn + kDotOff) < kDotOn) {
            if (!thin) {
                cover.Dot(x, y, colour);
            } else if (x >= 0 && y >= 0 && x < width && y < height) {
                QRgb& p = pixels[y * stride + x];
                if (const QRgb c = InMode(mode, colour, p); c != p) {
                    p = c;
                    if (first.x() == INT_MIN) first = QPoint(x, y);
                    last = QPoint(x, y);
                }
            }
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    if (first.x() != INT_MIN) {
        Touched(first.x(), first.y());
        Touched(last.x(), last.y());
    }
    Changed();
}

namespace {

// The box's pixels as a mask: 1 inside the shape.
struct Shape {
    int left, top, width, height;
    std::vector<char> inside;
};

Shape Box(int X1, int Y1, int X2, int Y2) {
    Shape s{std::min(X1, X2), std::min(Y1, Y2), std::abs(X2 - X1), std::abs(Y2 - Y1), {}};
    s.inside.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 1);
    return s;
}

// The ellipse inscribed in the box: the pixels whose centres lie inside it.
Shape EllipseIn(int X1, int Y1, int X2, int Y2) {
    Shape s = Box(X1, Y1, X2, Y2);
    const double rx = s.width / 2.0, ry = s.height / 2.0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const double nx = (x + 0.5 - rx) / rx, ny = (y + 0.5 - ry) / ry;
            s.inside[static_cast<size_t>(y * s.width + x)] = nx * nx + ny * ny <= 1.0 ? 1 : 0;
        }
    return s;
}

// The part of the ellipse in the box between two radials, counter-clockwise
// from the first (angles measured on the ellipse scaled to a circle).
Shape PieIn(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    Shape s = EllipseIn(X1, Y1, X2, Y2);
    const double rx = s.width / 2.0, ry = s.height / 2.0;
    if (rx <= 0 || ry <= 0) return s;
    const double cx = s.left + rx, cy = s.top + ry;
    auto angle = [&](double x, double y) { return std::atan2(-(y - cy) / ry, (x - cx) / rx); };
    const double start = angle(X3, Y3);
    double span = angle(X4, Y4) - start;
    const double turn = 2 * std::acos(-1.0);
    while (span <= 0) span += turn;  // coinciding radials: the whole turn
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            char& in = s.inside[static_cast<size_t>(y * s.width + x)];
            if (!in) continue;
            double a = angle(s.left + x + 0.5, s.top + y + 0.5) - start;
            while (a < 0) a += turn;
            while (a >= turn) a -= turn;
            in = a <= span ? 1 : 0;
        }
    return s;
}

// The shape's outline (PEN WIDTH layers of boundary pixels, outermost
// first) and inside, in image coordinates: each pixel in one of them once.
void Split(const Shape& shape, int penWidth, std::vector<QPoint>& outline, std::vector<QPoint>& inside) {
    std::vector<char> left = shape.inside;
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < shape.width && y < shape.height &&
               left[static_cast<size_t>(y * shape.width + x)] != 0;
    };
    outline.clear();
    inside.clear();
    for (int layer = 0; layer < std::max(1, penWidth); ++layer) {
        const size_t from = outline.size();
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                if (in(x, y) && (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1)))
                    outline.emplace_back(x, y);
        for (size_t k = from; k < outline.size(); ++k)
            left[static_cast<size_t>(outline[k].y() * shape.width + outline[k].x())] = 0;
    }
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            if (in(x, y)) inside.emplace_back(x, y);
    for (auto* pixels : {&outline, &inside})
        for (QPoint& p : *pixels) p += QPoint(shape.left, shape.top);
}

}  // namespace

// The pixels X0..X1 of row Y, those on the image, in the pen mode with COLOUR.
void TCanvas::Span(int x0, int x1, int y, TColor colour) {
    // Plot for each pixel of the run, its row and pen mode looked up once (a
    // chart's background is a run a row).
    if (y < 0 || y >= height_) return;
    x0 = std::max(x0, 0), x1 = std::min(x1, width_ - 1);
    QRgb* row = pixels_ + y * stride_;
    int first = INT_MAX, last = INT_MIN;
    auto put = [&](int x, QRgb c) {
        if (row[x] == c) return;
        row[x] = c;
        first = std::min(first, x), last = x;
    };
    switch (Pen.Mode) {
    case TPenMode::pmCopy:
        for (int x = x0; x <= x1; ++x) put(x, colour);
        break;
    case TPenMode::pmBlack:
        for (int x = x0; x <= x1; ++x) put(x, clBlack);
        break;
    case TPenMode::pmWhite:
        for (int x = x0; x <= x1; ++x) put(x, clWhite);
        break;
    case TPenMode::pmNotXor:
        for (int x = x0; x <= x1; ++x) put(x, ~(colour ^ row[x]) | 0xFF000000u);
        break;
    }
    if (first <= last) {
        Touched(first, y);
        Touched(last, y);
    }
}

// Pen Width rings of the box's edge, then the inside with the brush: every
// pixel belongs to one of them, so each is painted once.
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    Open();
    int64_t left = std::min(X1, X2), top = std::min(Y1, Y2);
    int64_t right = int64_t{std::max(X1, X2)} - 1, bottom = int64_t{std::max(Y1, Y2)} - 1;
    // What lies off the image is never painted; the rings that reach it are
    // cut to it without changing what is seen.
    const int64_t spare = std::min(std::max(1, Pen.Width), std::max(Width(), Height()) + 1);
    left = std::max(left, int64_t{-spare}), top = std::max(top, int64_t{-spare});
    right = std::min(right, int64_t{Width()} + spare), bottom = std::min(bottom, int64_t{Height()} + spare);
    auto l = static_cast<int>(left), t = static_cast<int>(top), r = static_cast<int>(right),
         b = static_cast<int>(bottom);
    for (int ring = 0; ring < std::max(1, Pen.Width) && l <= r && t <= b; ++ring, ++l, ++t, --r, --b) {
        Span(l, r, t, Pen.Color);
        if (b > t) Span(l, r, b, Pen.Color);
        for (int y = t + 1; y < b; ++y) {
            Span(l, l, y, Pen.Color);
            if (r > l) Span(r, r, y, Pen.Color);
        }
    }
    if (Brush.Style == TBrushStyle::bsSolid)
        for (int y = t; y <= b; ++y) Span(l, r, y, Brush.Color);
    Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    const ShapePixels::Key key{0, X1, Y1, X2, Y2, 0, 0, 0, 0, Pen.Width};
    if (shape_.key != key) {
        shape_.key = key;
        Split(EllipseIn(X1, Y1, X2, Y2), Pen.Width, shape_.outline, shape_.inside);
    }
    PaintShape();
}

void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    const ShapePixels::Key key{1, X1, Y1, X2, Y2, X3, Y3, X4, Y4, Pen.Width};
    if (shape_.key != key) {
        shape_.key = key;
        Split(PieIn(X1, Y1, X2, Y2, X3, Y3, X4, Y4), Pen.Width, shape_.outline, shape_.inside);
    }
    PaintShape();
}

// The outline with the pen, the inside with the brush, both in the pen mode.
void TCanvas::PaintShape() {
    Open();
    for (const QPoint& p : shape_.outline) Plot(p.x(), p.y(), Pen.Color);
    if (Brush.Style == TBrushStyle::bsSolid)
        for (const QPoint& p : shape_.inside) Plot(p.x(), p.y(), Brush.Color);
    Changed();
}

void TCanvas::FillRect(const TRect& Rect) {
    const int left = std::max(0, Rect.Left), top = std::max(0, Rect.Top);
    const int right = std::min(Width(), Rect.Right), bottom = std::min(Height(), Rect.Bottom);
    Open();
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Put(x, y, Brush.Color);
    Changed();
}

QFont TCanvas::QtFont() const {
    QFont font(Font.Name);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(Font.Size * 96.0 / 72.0))));
    font.setBold(Font.Bold);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

int TCanvas::TextWidth(const QString& Text) const { return QFontMetrics(QtFont()).horizontalAdvance(Text); }

int TCanvas::TextHeight(const QString& /*Text*/) const { return QFontMetrics(QtFont()).height(); }

void TCanvas::TextOut(int X, int Y, const QString& Text) { TextRect({0, 0, Width(), Height()}, X, Y, Text); }

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const QString& Text) {
    if (TextsDrawn) TextsDrawn->push_back({X, Y, Text, Font.Color});
    const QRect clip = QRect(QPoint(Rect.Left, Rect.Top), QPoint(Rect.Right - 1, Rect.Bottom - 1)) & image_.rect();
    TextStamp* stamp = KeepTexts ? Stamp(Text) : nullptr;
    if (!stamp || !stamp->exact) {
        DrawText(clip, X, Y, Text);
        return Changed();  // the pen stays where it was
    }
    const bool solid = Brush.Style == TBrushStyle::bsSolid;
    if (stamp->onBrush.empty() || stamp->brush.Style != Brush.Style || stamp->brush.Color != Brush.Color) {
        stamp->brush = Brush;
        stamp->onBrush = stamp->ink;
        const QRect box = QRect(0, 0, stamp->width, stamp->height).translated(-stamp->area.topLeft());
        for (int y = box.top(); y <= box.bottom() && solid; ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                QRgb& p = stamp->onBrush[static_cast<size_t>(y * stamp->area.width() + x)];
                if (!p) p = Brush.Color;
            }
    }
    // Row by row; a row that already shows the text is left at one compare.
    Open();
    const QRect area = stamp->area.translated(X, Y) & clip;  // none for an empty text off its box
    const int n = area.width();
    for (int y = area.top(); y <= area.bottom() && n > 0; ++y) {
        const QRgb* src = &stamp->onBrush[static_cast<size_t>((y - Y - stamp->area.top()) * stamp->area.width() +
                                                              (area.left() - X - stamp->area.left()))];
        QRgb* dst = &pixels_[y * stride_ + area.left()];
        if (std::memcmp(dst, src, static_cast<size_t>(n) * sizeof(QRgb)) == 0) continue;
        for (int i = 0; i < n; ++i)
            if (src[i] && src[i] != dst[i]) {
                dst[i] = src[i];
                Touched(area.left() + i, y);
            }
    }
    Changed();
}

// Lays the text out and draws it with Qt, noting the box it may have changed.
void TCanvas::DrawText(const QRect& clip, int x, int y, const QString& text) {
    const QFont font = QtFont();
    const QFontMetrics metrics(font);
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    // Where the text may paint: its box and its glyphs' bounds, with room to spare.
    const int spare = metrics.height();
    const QRect reach =
        (box | metrics.boundingRect(text).translated(x, y + metrics.ascent())).adjusted(-spare, -spare, spare, spare) &
        clip;
    if (reach.isEmpty()) return;
    const QImage before = image_.copy(reach);
    {
        QPainter painter(&image_);
        painter.setClipRect(reach);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        if (Brush.Style == TBrushStyle::bsSolid) painter.fillRect(box, QColor::fromRgb(Brush.Color));
        painter.setPen(QColor::fromRgb(Font.Color));
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
    }
    for (int row = 0; row < reach.height(); ++row) {
        const QRgb* was = reinterpret_cast<const QRgb*>(before.constScanLine(row));
        const QRgb* is = reinterpret_cast<const QRgb*>(image_.constScanLine(reach.top() + row)) + reach.left();
        for (int col = 0; col < reach.width(); ++col)
            if (was[col] != is[col]) Touched(reach.left() + col, reach.top() + row);
    }
}

namespace {

bool SameFont(const TFont& a, const TFont& b) {
    return a.Size == b.Size && a.Bold == b.Bold && a.Color == b.Color && a.Name == b.Name;
}

// The texts a canvas keeps stamps of; texts past them are drawn anew each
// time (a scale with hundreds of numbers is not worth stamping).
constexpr size_t kKeptTexts = 64;

}  // namespace

// The stamp of TEXT in the canvas's font, made the first time (none once the
// canvas keeps as many as it may): the text is drawn on black and on white,
// and the pixels that come out the same on both are its ink. A pixel that
// comes out as neither background nor the same colour was blended; such a
// text is drawn anew each time.
TCanvas::TextStamp* TCanvas::Stamp(const QString& text) {
    auto same = [&](const TextStamp& s) { return SameFont(s.font, Font) && s.text == text; };
    if (lastText_ < texts_.size() && same(texts_[lastText_])) return &texts_[lastText_];
    for (size_t k = 0; k < texts_.size(); ++k)
        if (same(texts_[k])) return &texts_[lastText_ = k];
    if (texts_.size() >= kKeptTexts) return nullptr;

    TextStamp s{text, Font, 0, 0, {}, {}, true, {}, {}};
    const QFont font = QtFont();
    const QFontMetrics metrics(font);
    s.width = metrics.horizontalAdvance(text);
    s.height = metrics.height();
    const int pad = 2 * metrics.height();  // room for glyphs that reach beyond the box
    const QSize size(s.width + 2 * pad, s.height + 2 * pad);
    QImage onBlack(size, QImage::Format_RGB32), onWhite(size, QImage::Format_RGB32);
    onBlack.fill(clBlack);
    onWhite.fill(clWhite);
    for (QImage* image : {&onBlack, &onWhite}) {
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(Font.Color));
        painter.drawText(QPoint(pad, pad + metrics.ascent()), text);
    }
    // The pixels as QImage::pixel gives them (RGB32, alpha 0xff), read along
    // the scan lines.
    auto row = [](const QImage& image, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); };
    s.area = QRect(pad, pad, s.width, s.height);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb *black = row(onBlack, y), *white = row(onWhite, y);
        for (int x = 0; x < size.width(); ++x) {
            const QRgb b = 0xFF000000u | black[x], w = 0xFF000000u | white[x];
            if (b == w) s.area |= QRect(x, y, 1, 1);
            else if (b != clBlack || w != clWhite) s.exact = false;
        }
    }
    s.ink.assign(static_cast<size_t>(s.area.width()) * static_cast<size_t>(s.area.height()), 0u);
    for (int y = s.area.top(); y <= s.area.bottom(); ++y) {
        const QRgb *black = row(onBlack, y), *white = row(onWhite, y);
        // (data(), not [0]: a text of no ink has an empty box)
        QRgb* ink = s.ink.data() + static_cast<size_t>((y - s.area.top()) * s.area.width());
        for (int x = s.area.left(); x <= s.area.right(); ++x)
            if (const QRgb b = 0xFF000000u | black[x]; b == (0xFF000000u | white[x])) ink[x - s.area.left()] = b;
    }
    s.area.translate(-pad, -pad);
    texts_.push_back(std::move(s));
    lastText_ = texts_.size() - 1;
    return &texts_.back();
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas& Source, const TRect& Src) {
    const int w = std::min(Dest.Right - Dest.Left, Src.Right - Src.Left);
    const int h = std::min(Dest.Bottom - Dest.Top, Src.Bottom - Src.Top);
    Open();
    for (int y = 0; y < h; ++y) {
        const int dy = Dest.Top + y, sy = Src.Top + y;
        if (dy < 0 || dy >= Height() || sy < 0 || sy >= Source.Height()) continue;
        const QRgb* src = reinterpret_cast<const QRgb*>(Source.image_.constScanLine(sy));
        for (int x = 0; x < w; ++x) {
            const int dx = Dest.Left + x, sx = Src.Left + x;
            if (dx < 0 || dx >= Width() || sx < 0 || sx >= Source.Width()) continue;
            switch (CopyMode) {
            case TCopyMode::cmSrcCopy: Put(dx, dy, src[sx]); break;
            case TCopyMode::cmBlackness: Put(dx, dy, clBlack); break;
            case TCopyMode::cmSrcInvert: Put(dx, dy, (src[sx] ^ At(dx, dy)) | 0xFF000000u); break;
            }
        }
    }
    Changed();
}

void TCanvas::Draw(int X, int Y, const TCanvas& Source) {
    CopyRect({X, Y, X + Source.Width(), Y + Source.Height()}, Source, {0, 0, Source.Width(), Source.Height()});
}

}  // namespace toolkit
