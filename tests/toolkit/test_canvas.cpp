// The classic drawing rules of the canvas, on tiny images.
#include "toolkit/tcanvas.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace toolkit;

namespace {

TCanvas Filled(int w, int h, TColor colour) {
    TCanvas c(w, h);
    c.Brush.Color = colour;
    c.FillRect({0, 0, w, h});
    // Back to white, so a test that sets no brush of its own gets white fills and text boxes
    // whatever the ground's colour.
    c.Brush.Color = clWhite;
    return c;
}

std::string Row(const TCanvas& c, int y, TColor on) {
    std::string s;
    for (int x = 0; x < c.Width(); ++x) s += c.Pixel(x, y) == on ? '#' : '.';
    return s;
}

TEST(Canvas, BoxesExcludeTheirRightAndBottomEdges) {
    TCanvas c(7, 7);
    c.Brush.Color = clRed;
    // Corners 1 and 5 cover pixels 1 to 4: the outline on 1 and 4, the brush on 2 and 3.
    c.Rectangle(1, 1, 5, 5);
    EXPECT_EQ(Row(c, 0, clBlack), ".......");
    EXPECT_EQ(Row(c, 1, clBlack), ".####..");
    EXPECT_EQ(Row(c, 2, clBlack), ".#..#..");
    EXPECT_EQ(Row(c, 2, clRed), "..##...");
    EXPECT_EQ(Row(c, 4, clBlack), ".####..");
    EXPECT_EQ(Row(c, 5, clBlack), ".......");

    TCanvas e(6, 6);
    e.Ellipse(1, 1, 5, 5);  // a 4 × 4 disc: ring of 8, inside 2 × 2
    EXPECT_EQ(Row(e, 0, clBlack), "......");
    EXPECT_EQ(Row(e, 1, clBlack), "..##..");
    EXPECT_EQ(Row(e, 2, clBlack), ".#..#.");
    EXPECT_EQ(Row(e, 4, clBlack), "..##..");
    EXPECT_EQ(Row(e, 5, clBlack), "......");
    // The ground and the inside are both white here, so the dots are the ring alone, at 1 and 4.
    EXPECT_EQ(Row(e, 2, clWhite), "#.##.#");
}

TEST(Canvas, RectanglesReachingPastTheImage) {
    TCanvas wide(6, 4);  // pen 2: two rings, one of them off the image
    wide.Pen.Width = 2;
    wide.Brush.Color = clRed;
    // Across, the box covers -1 to 3. The outer ring has its sides at -1 and 3, the inner one at 0
    // and 2, so row 2 is black at 0, 2 and 3 and shows the brush only at 1.
    wide.Rectangle(-1, -1, 4, 6);
    EXPECT_EQ(Row(wide, 0, clBlack), "####..");
    EXPECT_EQ(Row(wide, 2, clBlack), "#.##..");
    EXPECT_EQ(Row(wide, 2, clRed), ".#....");

    TCanvas far(6, 5);
    far.Brush.Color = clBlue;
    far.Rectangle(2, 1, 2000000000, 4);
    EXPECT_EQ(Row(far, 1, clBlack), "..####");
    EXPECT_EQ(Row(far, 2, clBlack), "..#...");
    EXPECT_EQ(Row(far, 2, clBlue), "...###");
    EXPECT_EQ(Row(far, 3, clBlack), "..####");
    far.Pen.Width = 1000000000;
    // From -2000000000 to 2000000000 is 4000000000, more than a 32-bit int holds, so the size of
    // this box cannot be worked out in one.
    far.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(Row(far, y, clBlack), "######");
}

TEST(Canvas, LineToLeavesItsEndPixelAndMovesThePen) {
    TCanvas c(6, 3);
    c.MoveTo(0, 1);
    c.LineTo(4, 1);
    EXPECT_EQ(Row(c, 1, clBlack), "####..");
    EXPECT_EQ(c.PenPos, QPoint(4, 1));
    c.LineTo(4, 1);  // a line of no length paints nothing
    EXPECT_EQ(Row(c, 1, clBlack), "####..");

    TCanvas d(10, 1);
    d.Pen.Style = TPenStyle::psDot;
    d.MoveTo(0, 0);
    d.LineTo(10, 0);
    EXPECT_EQ(Row(d, 0, clBlack), "##..##..##");
}

TEST(Canvas, PenModesOnLinesOutlinesAndFills) {
    const TColor ground = RGB(10, 20, 30);
    struct Case {
        TPenMode mode;
        TColor line, fill;  // pen red, brush blue
    };
    // Not-xor gives each channel the complement of pen xor ground. For the red line: 255 xor 10 is
    // 245, complement 10; 0 xor 20 is 20, complement 235; 0 xor 30 is 30, complement 225.
    const Case cases[] = {
        {TPenMode::pmCopy, clRed, clBlue},
        {TPenMode::pmWhite, clWhite, clWhite},
        {TPenMode::pmBlack, clBlack, clBlack},
        {TPenMode::pmNotXor, RGB(10, 235, 225), RGB(245, 235, 30)},
    };
    for (const Case& k : cases) {
        TCanvas c = Filled(8, 8, ground);
        c.Pen.Color = clRed;
        c.Brush.Color = clBlue;
        c.Pen.Mode = k.mode;
        c.MoveTo(0, 7);
        c.LineTo(8, 7);
        c.Rectangle(0, 0, 5, 5);
        EXPECT_EQ(c.Pixel(3, 7), k.line) << int(k.mode);
        EXPECT_EQ(c.Pixel(0, 0), k.line) << int(k.mode);
        EXPECT_EQ(c.Pixel(2, 2), k.fill) << int(k.mode);
        EXPECT_EQ(c.Pixel(6, 2), ground) << int(k.mode);
    }
}

// With the same pen, not-xor undoes itself: black turns 200, 100, 50 into 55, 155, 205, and the
// second pass turns it back. Where the shapes cross, two equal passes still flip a pixel an even
// number of times. White is neutral in this mode, so the brush inside the hub changes nothing.
TEST(Canvas, NotXorTwiceRestoresTheImage) {
    TCanvas c = Filled(40, 40, RGB(200, 100, 50));
    c.MoveTo(0, 20);
    c.LineTo(40, 20);
    const QImage before = c.Image();
    c.Pen.Mode = TPenMode::pmNotXor;
    for (int n = 0; n < 2; ++n) {  // a needle: hub and line through it
        c.Ellipse(18, 18, 22, 22);
        c.MoveTo(20, 30);
        c.LineTo(5, 2);
        c.MoveTo(1, 1);
        c.LineTo(38, 37);
        if (n == 0) {
            // Without this check, a canvas that drew nothing in this mode would pass.
            EXPECT_NE(c.Image(), before);
        }
    }
    EXPECT_EQ(c.Image(), before);
}

// A wide pen's crossing lines in not-xor invert each pixel once, on a
// canvas that grew after a wide pen drew on it: its marks are those of its
// new size.
TEST(Canvas, AWidePenInvertsEachPixelOnceAfterAResize) {
    TCanvas c(4, 4);
    c.Pen.Width = 3;
    c.MoveTo(0, 0);
    c.LineTo(3, 3);
    c.SetSize(40, 30);
    c.Brush.Color = RGB(200, 100, 50);
    c.FillRect({0, 0, 40, 30});
    const QImage before = c.Image();
    c.Pen.Mode = TPenMode::pmNotXor;
    for (int n = 0; n < 2; ++n) {
        c.MoveTo(2, 27);
        c.LineTo(37, 2);
        c.LineTo(37, 27);
        c.LineTo(2, 2);
        if (n == 0) {
            // The second leg runs down x = 37 through this point, so after one pass it must be
            // inverted.
            EXPECT_NE(c.Pixel(37, 14), RGB(200, 100, 50));
        }
    }
    EXPECT_EQ(c.Image(), before);
}

TEST(Canvas, TextIsOpaqueOnASolidBrushAndIgnoresThePenMode) {
    TCanvas copy = Filled(60, 20, clBlack);
    copy.Font.Name = "MS Sans Serif";  // not on this machine: Qt's fallback draws it
    copy.Font.Color = clRed;
    copy.TextOut(2, 2, "S1=70");
    const int w = copy.TextWidth("S1=70"), h = copy.TextHeight("S1=70");
    ASSERT_GT(w, 10);
    ASSERT_GT(h, 6);
    int white = 0, red = 0;
    for (int y = 2; y < 2 + h; ++y)
        for (int x = 2; x < 2 + w; ++x) {
            white += copy.Pixel(x, y) == clWhite;
            red += copy.Pixel(x, y) == clRed;
        }
    EXPECT_GT(red, 5);
    // The sum holds only if each pixel is exactly one of the two colours, so glyph edges must not
    // be smoothed.
    EXPECT_EQ(white + red, w * h);  // the box is the brush's, the glyphs the font's
    EXPECT_EQ(copy.Pixel(1, 2), clBlack);
    EXPECT_EQ(copy.Pixel(2 + w, 2), clBlack);
    EXPECT_EQ(copy.Pixel(2, 2 + h), clBlack);
    EXPECT_EQ(copy.PenPos, QPoint(0, 0));

    TCanvas notxor = Filled(60, 20, clBlack);
    notxor.Font = copy.Font;
    notxor.Pen.Mode = TPenMode::pmNotXor;
    notxor.TextOut(2, 2, "S1=70");
    EXPECT_EQ(notxor.Image(), copy.Image());

    TCanvas clear = Filled(60, 20, clBlack);
    clear.Font = copy.Font;
    clear.Brush.Style = TBrushStyle::bsClear;
    clear.TextOut(2, 2, "S1=70");
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_NE(clear.Pixel(x, y), clWhite);
}

TEST(Canvas, KeptTextsGiveThePixelsOfTextsDrawnAnew) {
    // On a noisy ground, so that every pixel a text leaves alone shows.
    std::mt19937 random(20261216);
    TCanvas ground(90, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 90; ++x) {
            // The language leaves the order of these three calls open, so the noise may differ
            // between compilers. That does no harm: both canvases of a case start as copies of
            // this one ground.
            ground.Brush.Color = RGB(random() % 256, random() % 256, random() % 256);
            ground.FillRect({x, y, x + 1, y + 1});
        }
    struct Case {
        const char* name;
        int size;
        bool bold;
        TBrushStyle brush;
        QString text;
        int x, y;
        TRect clip;
    };
    const TRect whole{0, 0, 90, 40};
    // Besides plain texts, the rows cover one cut by the right and bottom edges, one starting left
    // of and above the image, one with a clip smaller than the text, and one with a degree sign in
    // UTF-8.
    const Case cases[] = {
        {"MS Sans Serif", 8, true, TBrushStyle::bsSolid, "Consistency", 5, 10, whole},
        {"smallfont", 8, true, TBrushStyle::bsSolid, "Consistency", 5, 10, whole},
        {"smallfont", 7, true, TBrushStyle::bsSolid, "1000", 80, 33, whole},  // past the right and bottom edges
        {"smallfont", 8, false, TBrushStyle::bsClear, "Wy/_|gj", -3, -4, whole},
        {"smallfont", 8, true, TBrushStyle::bsSolid, " 10", 20, 5, {22, 7, 30, 12}},
        {"smallfont", 8, true, TBrushStyle::bsClear, "T1=5\xc2\xb0/20s", 2, 20, {0, 0, 40, 40}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        TCanvas anew = ground, kept = ground;
        anew.KeepTexts = false;
        QRect changed;
        kept.OnChange = [&](const QRect& r) { changed |= r; };
        for (TCanvas* c : {&anew, &kept}) {
            c->Font.Name = k.name;
            c->Font.Size = k.size;
            c->Font.Bold = k.bold;
            c->Font.Color = clRed;
            c->Brush.Style = k.brush;
            c->TextRect(k.clip, k.x, k.y, k.text);
        }
        EXPECT_EQ(kept.Image(), anew.Image());  // the first drawing makes the stamp
        // The text and font stay the same while the brush turns blue: a stamp that carried the
        // first drawing's box colour along would differ from the text drawn anew.
        kept.Brush.Color = clBlue;
        anew.Brush.Color = clBlue;
        kept.Font.Color = clRed;
        kept.TextRect(k.clip, k.x, k.y, k.text);  // this one copies it
        anew.TextRect(k.clip, k.x, k.y, k.text);
        EXPECT_EQ(kept.Image(), anew.Image());
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 90; ++x)
                if (kept.Pixel(x, y) != ground.Pixel(x, y)) {
                    // Asked in one direction only: a changed pixel must lie in a reported box, but
                    // a box may also hold pixels that stayed as they were.
                    ASSERT_TRUE(changed.contains(x, y)) << x << "," << y;
                }
    }
}

TEST(Canvas, OnChangeGetsTheBoxOfWhatChanged) {
    TCanvas c(20, 20);
    std::vector<QRect> calls;
    c.OnChange = [&](const QRect& r) { calls.push_back(r); };
    c.MoveTo(2, 3);
    c.LineTo(9, 3);
    c.LineTo(9, 3);  // nothing drawn
    c.MoveTo(2, 3);
    c.LineTo(9, 3);  // black on black: nothing changed
    c.Pen.Mode = TPenMode::pmNotXor;
    c.Ellipse(4, 4, 8, 8);
    c.Brush.Color = clWhite;
    c.FillRect({0, 0, 20, 20});  // white where the ring was inverted to black
    c.FillRect({0, 0, 20, 20});
    // QRect takes a width and a height. The line from 2 to 9 leaves out its end, so it is 7 wide.
    // The last box joins what was black, the line on row 3 and the ring on rows 4 to 7: x from 2
    // to 8, y from 3 to 7, so 7 by 5. The second white fill changes nothing and reports nothing.
    const std::vector<QRect> expected = {QRect(2, 3, 7, 1), QRect(4, 4, 4, 4), QRect(2, 3, 7, 5)};
    EXPECT_EQ(calls, expected);
}

TEST(Canvas, CopyModes) {
    TCanvas src = Filled(2, 1, RGB(0, 255, 0));
    struct Case {
        TCopyMode mode;
        TColor result;
    };
    // cmSrcInvert is source xor destination: green over the white of a new canvas gives 255, 0,
    // 255.
    for (const Case& k : {Case{TCopyMode::cmSrcCopy, RGB(0, 255, 0)}, Case{TCopyMode::cmBlackness, clBlack},
                          Case{TCopyMode::cmSrcInvert, RGB(255, 0, 255)}}) {
        TCanvas dst(4, 1);
        dst.CopyMode = k.mode;
        // The source is two pixels wide, so it lands on 1 and 2; pixels 0 and 3 show that nothing
        // spills over.
        dst.Draw(1, 0, src);
        EXPECT_EQ(dst.Pixel(0, 0), clWhite);
        EXPECT_EQ(dst.Pixel(1, 0), k.result);
        EXPECT_EQ(dst.Pixel(2, 0), k.result);
        EXPECT_EQ(dst.Pixel(3, 0), clWhite);
    }
}

TEST(Canvas, FarOffPointsAreClippedWithoutHarm) {
    TCanvas c(8, 4);
    c.MoveTo(-2000000000, 2);
    // The ends lie 4000000000 apart, beyond a 32-bit int, yet the part inside the image must be
    // drawn in full.
    c.LineTo(2000000000, 2);
    EXPECT_EQ(Row(c, 2, clBlack), "########");
    c.MoveTo(3, -2000000000);
    c.LineTo(3, -1000000000);  // wholly outside
    EXPECT_EQ(Row(c, 0, clBlack), "........");
    // Only the drawing is clipped: the pen keeps the end point as it was given, so a following
    // line would start from there.
    EXPECT_EQ(c.PenPos, QPoint(3, -1000000000));
}

}  // namespace
