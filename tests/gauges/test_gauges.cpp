// The bar gauge control: its arithmetic, its range rules and its pictures.
#include "ui/gauges/gauges.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace gauges;
using toolkit::clBlack;
using toolkit::clWhite;

namespace {

struct Gauge {
    QWidget parent;
    TGauge* gauge = new TGauge(&parent);
    Gauge(int w, int h) { gauge->resize(w, h); }
    QImage Picture() const { return gauge->Picture(); }
};

toolkit::TColor At(const QImage& image, int x, int y) { return image.pixel(x, y); }

int Count(const QImage& image, toolkit::TColor colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += At(image, x, y) == colour;
    return n;
}

TEST(GaugeArithmetic, SolveAndPercent) {
    struct Case {
        int32_t a, b, x, y;
    };
    // SolveForX(a, b) = x, SolveForY(a, b) = y
    for (const Case& c : {Case{50, 99, 49, 50}, Case{100, 99, 99, 101}, Case{1, 99, 0, 1}, Case{10, 100, 10, 10},
                          Case{0, 0, 0, 0}, Case{-50, 99, -49, -50}, Case{3, 7, 0, 42}}) {
        EXPECT_EQ(SolveForX(c.a, c.b), c.x) << c.a << " " << c.b;
        EXPECT_EQ(SolveForY(c.a, c.b), c.y) << c.a << " " << c.b;
    }

    Gauge g(100, 5);  // a range wider than 32 bits can hold
    g.gauge->SetMinValue(-2147483647);
    EXPECT_EQ(g.gauge->PercentDone(), 99);
    g.gauge->SetProgress(-2147483647);
    EXPECT_EQ(g.gauge->PercentDone(), 0);
    g.gauge->SetProgress(100);
    EXPECT_EQ(g.gauge->PercentDone(), 100);
}

TEST(GaugeRange, SettersKeepMinProgressMax) {
    Gauge g(100, 5);
    TGauge& t = *g.gauge;
    t.SetProgress(150);
    EXPECT_EQ(t.Progress(), 100);
    t.SetProgress(-5);
    EXPECT_EQ(t.Progress(), 0);

    t.SetMinValue(100);  // equal to the maximum: accepted
    EXPECT_EQ(t.MinValue(), 100);
    EXPECT_EQ(t.Progress(), 100);  // raised with the minimum
    EXPECT_EQ(t.PercentDone(), 0);
    try {
        t.SetMinValue(101);
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Value must be between -2147483647 and 99");
    }
    EXPECT_EQ(t.MinValue(), 100);
    t.SetMinValue(0);
    t.SetProgress(80);
    try {
        t.SetMaxValue(-1);
        FAIL() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Value must be between 1 and 2147483647");
    }
    EXPECT_EQ(t.MaxValue(), 100);
    t.SetMaxValue(60);
    EXPECT_EQ(t.Progress(), 60);  // lowered with the maximum

    t.Loading = true;  // a stored form may give the range in any order
    t.SetMinValue(500);
    EXPECT_EQ(t.MinValue(), 500);
    t.Loading = false;

    t.SetMinValue(0);
    t.SetMaxValue(100);
    t.SetProgress(90);
    t.AddProgress(5);
    EXPECT_EQ(t.Progress(), 95);
    t.AddProgress(2147483647);
    EXPECT_EQ(t.Progress(), 100);
}

// A gauge that counts the times it is painted. Shown (offscreen), it is
// painted at once whenever a change repaints it.
class PaintCountingGauge : public TGauge {
public:
    using TGauge::TGauge;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        TGauge::paintEvent(event);
    }
};

TEST(GaugeRange, RepaintsOnlyWhenThePercentageMoves) {
    QWidget parent;
    auto* gauge = new PaintCountingGauge(&parent);
    gauge->resize(100, 5);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QApplication::processEvents();  // the first paint of the shown window
    TGauge& t = *gauge;
    const int shown = gauge->paints;
    t.SetMaxValue(1000);
    const int start = gauge->paints;
    ASSERT_EQ(start, shown + 1);  // a repaint paints at once
    t.SetProgress(1);
    t.SetProgress(2);
    EXPECT_EQ(gauge->paints, start);
    t.SetProgress(10);
    EXPECT_EQ(gauge->paints, start + 1);
    t.SetGaugeKind(TGaugeKind::gkHorizontalBar);  // unchanged: nothing
    EXPECT_EQ(gauge->paints, start + 1);
    t.SetForeColor(toolkit::clRed);
    EXPECT_EQ(gauge->paints, start + 2);
}

TEST(GaugePicture, DefaultsAreAnEmptyFramedBarWithZeroPercent) {
    Gauge g(100, 100);
    EXPECT_EQ(g.gauge->width(), 100);
    const QImage p = g.Picture();
    EXPECT_EQ(Count(p, clBlack, 0, 0, 100, 1), 100);
    EXPECT_EQ(Count(p, clBlack, 0, 99, 100, 100), 100);
    EXPECT_EQ(Count(p, clBlack, 0, 0, 1, 100), 100);
    EXPECT_EQ(Count(p, clBlack, 99, 0, 100, 100), 100);
    const int text = Count(p, clBlack, 1, 1, 99, 99);
    EXPECT_GT(text, 10);  // "0%" in black in the middle
    EXPECT_EQ(Count(p, clWhite, 1, 1, 99, 99) + text, 98 * 98);
    EXPECT_EQ(Count(p, clBlack, 1, 1, 99, 30), 0);
}

TEST(GaugePicture, ThinFramedBar) {
    struct Case {
        int progress;
        int filledTo;  // the last black column inside, 0 for none
    };
    for (const Case& c : {Case{50, 48}, Case{100, 98}, Case{1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.progress);
        Gauge g(100, 5);
        g.gauge->SetShowText(false);
        g.gauge->SetProgress(c.progress);
        const QImage p = g.Picture();
        for (int x = 1; x <= 98; ++x)
            for (int y = 1; y <= 3; ++y) ASSERT_EQ(At(p, x, y), x <= c.filledTo ? clBlack : clWhite) << x << "," << y;
        EXPECT_EQ(Count(p, clBlack, 0, 4, 100, 5), 100);  // frame
    }
}

// The vertical bar grows up from the bottom of PaintRect (L, T)-(R, B); its
// height, SolveForX(percentage, H) with H = B - T + 1, stops one short of H,
// so the full bar leaves row 0 of a frameless gauge in the back colour. A
// 10 x 100 gauge: framed, PaintRect is (1, 1)-(9, 99), H = 99; without the
// frame (0, 0)-(10, 100), H = 101.
TEST(GaugePicture, VerticalBarUpToFullScale) {
    struct Case {
        TBorderStyle border;
        int progress;
        int firstBlack;  // the top row of the bar; the rows inside above it are white
    };
    const Case cases[] = {
        {TBorderStyle::bsNone, 150, 1},   {TBorderStyle::bsNone, 100, 1},   {TBorderStyle::bsNone, 99, 2},
        {TBorderStyle::bsNone, 50, 51},   {TBorderStyle::bsNone, 0, 100},   {TBorderStyle::bsSingle, 150, 1},
        {TBorderStyle::bsSingle, 100, 1}, {TBorderStyle::bsSingle, 50, 50}, {TBorderStyle::bsSingle, 0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress) + (c.border == TBorderStyle::bsNone ? "%, no frame" : "%, framed"));
        Gauge g(10, 100);
        g.gauge->SetShowText(false);
        g.gauge->SetGaugeKind(TGaugeKind::gkVerticalBar);
        g.gauge->SetBorderStyle(c.border);
        g.gauge->SetProgress(c.progress);
        const QImage p = g.Picture();
        const int inside = c.border == TBorderStyle::bsNone ? 0 : 1;
        for (int y = inside; y < 100 - inside; ++y) {
            const toolkit::TColor expected = y >= c.firstBlack ? clBlack : clWhite;
            ASSERT_EQ(Count(p, expected, inside, y, 10 - inside, y + 1), 10 - 2 * inside) << "row " << y;
        }
    }
}

TEST(GaugePicture, PieNeedleAndText) {
    Gauge pie(100, 100);
    pie.gauge->SetShowText(false);
    pie.gauge->SetGaugeKind(TGaugeKind::gkPie);
    EXPECT_EQ(At(pie.Picture(), 70, 30), clWhite);  // 0 %: no wedge
    pie.gauge->SetProgress(25);
    QImage p = pie.Picture();
    EXPECT_EQ(At(p, 70, 30), clBlack);  // twelve to three o'clock
    EXPECT_EQ(At(p, 52, 10), clBlack);
    EXPECT_EQ(At(p, 30, 30), clWhite);
    EXPECT_EQ(At(p, 70, 70), clWhite);
    EXPECT_EQ(At(p, 30, 70), clWhite);
    pie.gauge->SetProgress(100);
    p = pie.Picture();
    EXPECT_EQ(At(p, 30, 70), clBlack);  // the whole ellipse
    EXPECT_EQ(At(p, 1, 1), clBtnFace);  // the control's colour outside it

    Gauge needle(100, 60);
    needle.gauge->SetShowText(false);
    needle.gauge->SetGaugeKind(TGaugeKind::gkNeedle);
    EXPECT_EQ(Count(needle.Picture(), clBlack, 48, 20, 53, 50), 0);  // 0 %: no needle
    needle.gauge->SetProgress(50);
    EXPECT_GT(Count(needle.Picture(), clBlack, 48, 20, 53, 50), 20);  // upright

    Gauge text(100, 20);
    text.gauge->SetProgress(50);
    p = text.Picture();
    EXPECT_GT(Count(p, clWhite, 1, 1, 49, 19), 0);   // over the filled part
    EXPECT_GT(Count(p, clBlack, 49, 1, 99, 19), 0);  // over the empty part
    Gauge plain(100, 20);
    plain.gauge->SetProgress(50);
    plain.gauge->SetShowText(false);
    EXPECT_EQ(Count(plain.Picture(), clWhite, 1, 1, 49, 19), 0);
}

}  // namespace
