// The analogue dial, by pixels at the dial's own coordinates.
#include "dial/dial.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace dial;
using toolkit::clBlack;
using toolkit::clWhite;

namespace {

// Image2 and LabelKonz as the window places them.
struct Dial {
    QWidget window;
    toolkit::TImage* image = new toolkit::TImage(&window, 0, 0, 205, 177);
    toolkit::TLabel* label = new toolkit::TLabel(&window, 88, 136, 50, 13);
    explicit Dial(int32_t range, double oldAngle = 0.0) {
        OLDUHEL = oldAngle;
        STUPNICE(*image, range);
    }
    toolkit::TColor At(int x, int y) const { return image->Canvas.Pixel(x, y); }
    // Saved for a person to look at when KORDAVO_TEST_IMAGES names a folder.
    void Save(const char* name) const {
        if (const char* dir = std::getenv("KORDAVO_TEST_IMAGES")) {
            QDir().mkpath(dir);
            image->Canvas.Image().save(QString(dir) + "/" + name + ".png");
        }
    }
};

QPoint OnCircle(double U, double r) {
    return {CX + static_cast<int>(std::nearbyint(std::cos(U + ZAKLADNA) * r)),
            CY + static_cast<int>(std::nearbyint(std::sin(U + ZAKLADNA) * r))};
}

// The pixels TEXT has in the given face and size, bold, drawn alone with its
// top-left corner at (X, Y), that are not black on the dial; -1 if the text
// drew next to nothing alone.
int InkMissing(const Dial& d, int x, int y, const char* text, int size, const char* face = "smallfont") {
    toolkit::TCanvas alone(205, 177);
    alone.Font.Name = face;
    alone.Font.Size = size;
    alone.Font.Bold = true;
    alone.TextOut(x, y, text);
    int glyph = 0, missing = 0;
    for (int py = 0; py < 177; ++py)
        for (int px = 0; px < 205; ++px)
            if (alone.Pixel(px, py) == clBlack) {
                ++glyph;
                missing += d.At(px, py) != clBlack;
            }
    return glyph > 3 ? missing : -1;
}

// The top-left corner of the number label at the value-space angle U.
QPoint LabelCorner(double U) {
    return {static_cast<int>(std::nearbyint(std::cos(U + ZAKLADNA) * 88)) + 94,
            static_cast<int>(std::nearbyint(std::sin(U + ZAKLADNA) * 85)) + 84};
}

int BlackAround(const Dial& d, QPoint p) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) n += d.At(p.x() + dx, p.y() + dy) == clBlack;
    return n;
}

TEST(DialScale, DivisionsAndLabelSteps) {
    struct Case {
        int32_t range, divisions;
        const char *first, *last;  // the first and the last label
    };
    const Case cases[] = {
        {1, 100, "0.0", "1.0"},     {3, 150, "0.0", "3.0"},       {5, 50, "0.0", "5.0"},      {10, 100, "0.0", "10.0"},
        {13, 130, " 0", "13"},      {21, 105, " 0", "20"},        {49, 245, " 0", "48"},      {50, 50, " 0", "50"},
        {99, 99, " 0", "90"},       {100, 100, " 0", "100"},      {205, 205, "  0", "200"},   {250, 50, "  0", "250"},
        {1000, 200, "  0", "1000"}, {1001, 1001, "   0", "1000"}, {1250, 50, "   0", "1250"}, {20000, 160, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const int32_t S = Divisions(c.range);
        EXPECT_EQ(S, c.divisions);
        // Labels stand at every tenth division.
        const int32_t lastMajor = S / 10 * 10;
        int size = 0;
        EXPECT_EQ(LabelText(c.range, 0.0, size).toStdString(), c.first);
        EXPECT_EQ(LabelText(c.range, static_cast<double>(c.range) / S * lastMajor, size).toStdString(), c.last);
    }
    int size = 0;
    EXPECT_EQ(LabelText(500, 50, size).toStdString(), " 50");
    EXPECT_EQ(size, 7);
    EXPECT_EQ(LabelText(100, 10, size).toStdString(), "10");
    EXPECT_EQ(size, 8);
}

// The ranges at the edges of each band of the division rule and of the
// label formats, where a comparison off by one changes the scale.
TEST(DialScale, BandEdges) {
    struct Case {
        int32_t range, divisions;
        const char *first, *last;
        int size;  // the labels' font size; 0: no labels
    };
    const Case cases[] = {
        {2, 200, "0.0", "2.0", 8},   {20, 200, " 0", "20", 8},    {11, 110, " 0", "11", 8},
        {199, 199, "  0", "190", 7}, {200, 200, "  0", "200", 7}, {201, 201, "  0", "200", 7},
        {101, 101, "  0", "100", 7}, {625, 125, "  0", "600", 7}, {10000, 80, "   0", "10000", 7},
        {10001, 10001, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const int32_t S = Divisions(c.range);
        EXPECT_EQ(S, c.divisions);
        int size = -1;
        EXPECT_EQ(LabelText(c.range, 0.0, size).toStdString(), c.first);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(LabelText(c.range, static_cast<double>(c.range) / S * (S / 10 * 10), size).toStdString(), c.last);
    }
}

TEST(DialScale, Range100) {
    Dial d(100);
    d.Save("dial-range-100");
    int majors = 0;
    for (int I = 0; I <= 100; ++I) {
        const bool major = BlackAround(d, OnCircle(I * MAXIM / 100, 76)) > 0;
        EXPECT_EQ(major, I % 10 == 0) << I;
        EXPECT_GT(BlackAround(d, OnCircle(I * MAXIM / 100, 71)), 0) << I;  // every tick starts at 70
        majors += major;
    }
    EXPECT_EQ(majors, 11);

    // The labels' top-left corners lie on the 88/85 ellipse around (94, 84):
    // the glyphs of " 0" and "100" drawn alone at those corners are black on the dial.
    for (auto [value, text] : {std::pair{0, " 0"}, std::pair{100, "100"}, std::pair{50, "50"}}) {
        const QPoint corner = LabelCorner(value * MAXIM / 100);
        EXPECT_EQ(InkMissing(d, corner.x(), corner.y(), text, 8), 0) << text;
    }
}

TEST(DialScale, LastDivisionAndNumberlessRanges) {
    Dial d99(99);
    EXPECT_EQ(BlackAround(d99, OnCircle(MAXIM, 76)), 0);  // the scale ends on a minor tick
    EXPECT_GT(BlackAround(d99, OnCircle(MAXIM, 71)), 0);

    auto blackBeyond = [](const Dial& d, double r) {
        int n = 0;
        for (int y = 0; y < 177; ++y)
            for (int x = 0; x < 205; ++x) n += std::hypot(x - CX, y - CY) > r && d.At(x, y) == clBlack;
        return n;
    };
    Dial d20000(20000);
    d20000.Save("dial-range-20000");
    EXPECT_EQ(blackBeyond(d20000, 81), 0);  // no numbers
    EXPECT_GT(blackBeyond(Dial(100), 81), 0);
    int majors = 0;
    for (int I = 0; I <= 160; ++I) majors += BlackAround(d20000, OnCircle(I * MAXIM / 160, 76)) > 0;
    EXPECT_EQ(majors, 17);
}

// The caption and the numbers in their sizes: the caption in 8 points at
// (72, 100), the labels in 8 points up to the range 100 and in 7 above it;
// each major tick 9 pixels long, three times a minor one.
TEST(DialScale, CaptionLabelSizesAndMajorTicks) {
    struct Case {
        int32_t range;
        double value;  // a labelled division
        const char* text;
        int size;
    };
    const Case cases[] = {
        {10, 5, "5.0", 8},
        {100, 50, "50", 8},
        {1000, 500, "500", 7},
        {10000, 2500, "2500", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        Dial d(c.range);
        EXPECT_EQ(InkMissing(d, 72, 100, "Consistency", 8, "MS Sans Serif"), 0);
        const QPoint corner = LabelCorner(c.value * MAXIM / c.range);
        EXPECT_EQ(InkMissing(d, corner.x(), corner.y(), c.text, c.size), 0) << c.text;
    }
    // Without numbers, whose boxes cover the ends of some ticks.
    Dial numberless(20000);
    for (int I = 0; I <= 160; I += 10) EXPECT_GT(BlackAround(numberless, OnCircle(I * MAXIM / 160, 78)), 0) << I;
}

TEST(DialNeedle, ValueFiftyStandsStraightUp) {
    Dial d(100);
    RUKA(*d.image, *d.label, 100, 50);
    d.Save("dial-value-50");
    EXPECT_EQ(d.At(100, 100), clBlack);  // tail end
    EXPECT_EQ(d.At(100, 99), clBlack);
    EXPECT_EQ(d.At(100, 21), clBlack);
    EXPECT_EQ(d.At(100, 101), clWhite);
    EXPECT_EQ(d.At(99, 50), clWhite);
    EXPECT_EQ(d.At(101, 50), clWhite);
    const QPoint oldMiddle = OnCircle(0, 35);  // the needle at 0 is gone
    EXPECT_EQ(BlackAround(d, oldMiddle), 0);
    EXPECT_EQ(d.label->Caption(), "50");
}

TEST(DialNeedle, ClampsColoursAndTexts) {
    struct Case {
        int32_t range;
        double value;
        const char* text;
        toolkit::TColor colour;
        double angleValue;  // where the needle stands
    };
    // The text is the value rounded to the nearest, a half to the even
    // neighbour: never cut towards zero, nor taken down or up.
    const Case cases[] = {
        {100, 110, "110", clBlack, 110},
        {100, 111, "110", toolkit::clLime, 110},
        {100, -10, "-10", toolkit::clRed, -10},
        {100, -11, "-10", toolkit::clPurple, -10},
        {100, -0.4, "0", toolkit::clRed, -0.4},
        {15, 17, "16", toolkit::clLime, 16.5},
        {100, 2.5, "2", clBlack, 2.5},
        {100, 1e300 * 1e300, "110", toolkit::clLime, 110},
        // The nearest whole number, an exact half to the even one; never cut.
        {100, 2.7, "3", clBlack, 2.7},
        {100, 3.5, "4", clBlack, 3.5},
        {100, 57.2, "57", clBlack, 57.2},
        {100, -2.7, "-3", toolkit::clRed, -2.7},
        {100, -0.6, "-1", toolkit::clRed, -0.6},
        {100, -3.5, "-4", toolkit::clRed, -3.5},
        // 110 % of 1000 is exactly 1100: not over it, so not clamped.
        {1000, 1100, "1100", clBlack, 1100},
        {1000, 1100.5, "1100", toolkit::clLime, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Dial d(c.range);
        RUKA(*d.image, *d.label, c.range, c.value);
        EXPECT_EQ(d.label->Caption().toStdString(), c.text);
        EXPECT_EQ(d.label->FontColor(), c.colour);
        EXPECT_DOUBLE_EQ(OLDUHEL, c.angleValue * MAXIM / c.range);
        EXPECT_GT(BlackAround(d, OnCircle(OLDUHEL, 60)), 0);
    }
}

TEST(DialNeedle, NotANumberLeavesTheDialAsItWas) {
    Dial d(100);
    RUKA(*d.image, *d.label, 100, 42);
    const QImage before = d.image->Canvas.Image();
    RUKA(*d.image, *d.label, 100, std::nan(""));
    EXPECT_EQ(d.image->Canvas.Image(), before);
    EXPECT_EQ(d.label->Caption(), "42");
    EXPECT_DOUBLE_EQ(OLDUHEL, 42 * MAXIM / 100);
}

TEST(DialNeedle, NoGhostNeedles) {
    // A needle moved a thousand times and then to v shows what one move to v
    // shows. The one difference the inverting erase allows: where a needle
    // once ran through the inner end pixel of a tick (radius 69 to 70.5),
    // that pixel was black twice and is white after the erase, until the
    // next full drawing of the scale.
    std::mt19937 random(20261215);
    for (int32_t range : {100, 15, 1000}) {
        SCOPED_TRACE(range);
        std::uniform_real_distribution<double> value(-20, range * 1.2);
        Dial moved(range);
        for (int n = 0; n < 1000; ++n) RUKA(*moved.image, *moved.label, range, value(random));
        RUKA(*moved.image, *moved.label, range, range * 0.37);

        Dial once(range);
        RUKA(*once.image, *once.label, range, range * 0.37);
        int tickEnds = 0;
        for (int y = 0; y < 177; ++y)
            for (int x = 0; x < 205; ++x) {
                if (moved.At(x, y) == once.At(x, y)) continue;
                EXPECT_EQ(moved.At(x, y), clWhite) << "ghost at " << x << "," << y;
                const double r = std::hypot(x - CX, y - CY);
                EXPECT_TRUE(r >= 69 && r <= 70.5) << "lost pixel at " << x << "," << y;
                ++tickEnds;
            }
        EXPECT_LT(tickEnds, 40);

        STUPNICE(*moved.image, range);
        EXPECT_EQ(moved.image->Canvas.Image(), Dial(range, OLDUHEL).image->Canvas.Image());
    }
}

TEST(DialNeedle, TicksGiveThePixelsOfTheFullEraseAndRedraw) {
    // Minutes of ticks as the cycle makes them: the value walks one
    // unit a tick towards a target that jumps now and then, and stands still
    // in between; now and then the dial view is selected again. The dial as
    // the instrument draws it (texts copied from stamps, a tick that moves
    // nothing skipped) against every tick erased and redrawn in full with
    // texts laid out anew. Every pixel a tick changes must lie in a box the
    // image was told to repaint, and a tick that moved nothing tells none.
    std::mt19937 random(20261216);
    for (int32_t range : {100, 1000, 7}) {
        SCOPED_TRACE(range);
        Dial fresh(range);
        QWidget window;
        toolkit::TImage full(&window, 0, 0, 205, 177);
        full.Canvas.KeepTexts = false;
        dial::STUPNICE(full, range);
        double fullAngle = OLDUHEL;
        std::vector<QRect> repainted;
        fresh.image->Canvas.OnChange = [&](const QRect& r) { repainted.push_back(r); };

        std::uniform_int_distribution<int> jump(-40, 40), percent(0, 99);
        int value = 0, goal = 0, skipped = 0;
        for (int tick = 0; tick < 2000; ++tick) {
            if (percent(random) < 3) goal = std::clamp(goal + jump(random), -15, range + range / 5);
            const int moved = value == goal ? 0 : value < goal ? 1 : -1;
            value += moved;
            const QImage before = fresh.image->Canvas.Image();
            repainted.clear();
            if (percent(random) == 0) {
                STUPNICE(*fresh.image, range);
                dial::STUPNICE(full, range);
            }
            RUKA(*fresh.image, *fresh.label, range, value);

            toolkit::TCanvas& c = full.Canvas;
            c.Pen.Mode = toolkit::TPenMode::pmNotXor;
            KRESLI(c, fullAngle);
            fullAngle = OLDUHEL;
            c.Pen.Mode = toolkit::TPenMode::pmBlack;
            KRESLI(c, fullAngle);

            ASSERT_EQ(fresh.image->Canvas.Image(), c.Image()) << "tick " << tick;
            if (moved == 0 && repainted.empty()) ++skipped;
            const QImage& after = fresh.image->Canvas.Image();
            for (int y = 0; y < 177; ++y) {
                const QRgb* is = reinterpret_cast<const QRgb*>(after.constScanLine(y));
                const QRgb* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
                for (int x = 0; x < 205; ++x)
                    if (is[x] != was[x]) {
                        ASSERT_TRUE(std::any_of(repainted.begin(), repainted.end(),
                                                [&](const QRect& r) { return r.contains(x, y); }))
                            << "tick " << tick << " at " << x << "," << y;
                    }
            }
        }
        EXPECT_GT(skipped, 600);  // many ticks of a batch move nothing
    }
}

TEST(DialNeedle, ScaleRedrawKeepsTheNeedleWhereItStood) {
    Dial d(100);
    RUKA(*d.image, *d.label, 100, 37);
    d.label->SetFontColor(toolkit::clLime);
    STUPNICE(*d.image, 100);
    EXPECT_GT(BlackAround(d, OnCircle(37 * MAXIM / 100, 35)), 0);
    EXPECT_EQ(BlackAround(d, OnCircle(0, 35)), 0);
    EXPECT_EQ(d.label->Caption(), "37");
    EXPECT_EQ(d.label->FontColor(), toolkit::clLime);

    Dial reference(100, 37 * MAXIM / 100);
    EXPECT_EQ(d.image->Canvas.Image(), reference.image->Canvas.Image());
}

// A tick whose needle stands still draws nothing only on the canvas that
// shows that needle as the tick would draw it. A canvas the scale was never
// drawn on gets its needle, hub and caption; a scale drawn again in the
// canvas's first face (here a face of its own, as on a machine where the
// first face is not the scale's) gets its caption in the dial's face, as a
// full erase and redraw gives it.
TEST(DialNeedle, AStillNeedleIsDrawnOnACanvasThatDoesNotShowIt) {
    const double angle = 37 * MAXIM / 100;
    Dial first(100);
    RUKA(*first.image, *first.label, 100, 37);  // the needle settles at 37 there

    QWidget window;
    toolkit::TImage other(&window, 0, 0, 205, 177);
    toolkit::TLabel label(&window, 88, 136, 50, 13);
    RUKA(other, label, 100, 37);
    for (double r : {-9.0, 5.0, 35.0, 60.0, 69.0}) {
        const QPoint p = OnCircle(angle, r);
        EXPECT_EQ(other.Canvas.Pixel(p.x(), p.y()), clBlack) << "needle at radius " << r;
    }
    EXPECT_EQ(other.Canvas.Pixel(98, 90), clBlack);  // the hub's left edge

    auto faced = [&] {
        auto image = std::make_unique<toolkit::TImage>(&window, 0, 0, 205, 177);
        image->Canvas.Font.Name = "DejaVu Sans Mono";
        RUKA(*image, label, 100, 37);
        STUPNICE(*image, 100);
        return image;
    };
    const auto reference = faced();
    toolkit::TCanvas& c = reference->Canvas;
    c.Pen.Mode = toolkit::TPenMode::pmNotXor;
    KRESLI(c, angle);
    c.Pen.Mode = toolkit::TPenMode::pmBlack;
    KRESLI(c, angle);
    const auto redrawn = faced();
    RUKA(*redrawn, label, 100, 37);
    EXPECT_EQ(redrawn->Canvas.Image(), c.Image());
}

}  // namespace
