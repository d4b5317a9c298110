// The window on a large or distant screen, scaled by Qt (QT_SCALE_FACTOR):
// the dial and the chart stay exact. The scale is 1.5 unless QT_SCALE_FACTOR
// is set (the test list runs this program at several).
#include "tests/ui/formfixture.h"

#include <QBackingStore>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

// Read when main() makes the application object, so set before that.
const bool kScaleSet = setenv("QT_SCALE_FACTOR", "1.5", 0) == 0;

double Scale() { return std::atof(std::getenv("QT_SCALE_FACTOR")); }

class ScaledForm : public Form1 {
protected:
    // Shows the window; drives its needle in the dial view, then its chart in
    // the chart view, as ticks draw them, and draws small boxes anywhere on
    // each, every drawing repainted at once. CHECK runs after each of the two
    // with the image just driven.
    void Drive(const std::function<void(ui::TForm1& form, toolkit::TImage& image)>& check) {
        auto form = MakeForm();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_EQ(form->devicePixelRatioF(), Scale());
        std::mt19937 random(20261216);

        for (int tick = 0; tick < 200; ++tick) {  // small and large moves of the needle
            form->RUKA(50 + 45 * std::sin(tick * (tick < 100 ? 0.05 : 0.4)));
            QApplication::processEvents();
        }
        DrawBoxes(*form->Image2, random);
        {
            SCOPED_TRACE("dial");
            check(*form, *form->Image2);
        }

        form->GraphClick(form.get());
        monitor::TChart& chart = form->Chart();
        chart.BatchChart(2, kordavo_u::SKONZ[2], 3, 6);
        std::uniform_int_distribution<int> consistency(0, 150);
        for (int tick = 0; tick < 300; ++tick) {
            chart.AdvancePosition();
            chart.ChartStep(consistency(random), tick / 4, tick == 40, tick == 80);
            QApplication::processEvents();
        }
        DrawBoxes(*form->Image1, random);
        SCOPED_TRACE("chart");
        check(*form, *form->Image1);
    }

    static void DrawBoxes(toolkit::TImage& image, std::mt19937& random) {
        std::uniform_int_distribution<int> x(0, image.Width() - 1), y(0, image.Height() - 1), size(1, 3),
            colour(0, 0xFFFFFF);
        for (int i = 0; i < 200; ++i) {
            image.Canvas.Brush.Color = 0xFF000000u | colour(random);
            const int left = x(random), top = y(random);
            image.Canvas.FillRect({left, top, left + size(random), top + size(random)});
            QApplication::processEvents();
        }
    }

    // What the screen holds: the window's backing store, in screen pixels.
    static QImage Shown(QWidget& window) {
        QPaintDevice* device = window.backingStore()->paintDevice();
        EXPECT_EQ(device->devType(), QInternal::Image);
        return Plain(*static_cast<QImage*>(device));
    }
    // One full repaint of the window, in screen pixels.
    static QImage Whole(QWidget& window) { return Plain(window.grab().toImage()); }

    static QImage Plain(const QImage& image) {
        QImage plain = image.convertToFormat(QImage::Format_RGB32);
        plain.setDevicePixelRatio(1);
        return plain;
    }

    // The window's pixel under the screen pixel (X, Y).
    static QPoint Under(int X, int Y) {
        return {static_cast<int>(std::floor(X / Scale())), static_cast<int>(std::floor(Y / Scale()))};
    }

    // The screen pixels of IMAGE that differ from those of EXPECTED; only
    // where IMAGE is the window's top control there (not under a label).
    template <typename Expected>
    static int Differing(const QImage& shown, const toolkit::TImage& image, Expected expected) {
        int differing = 0;
        for (int Y = 0; Y < shown.height(); ++Y)
            for (int X = 0; X < shown.width(); ++X)
                if (image.window()->childAt(Under(X, Y)) == &image) differing += shown.pixel(X, Y) != expected(X, Y);
        return differing;
    }
};

TEST_F(ScaledForm, ThePartialRepaintsLeaveWhatOneFullRepaintDraws) {
    ASSERT_TRUE(kScaleSet);
    Drive([](ui::TForm1& form, toolkit::TImage& image) {
        const QImage shown = Shown(form), whole = Whole(form);
        ASSERT_EQ(shown.size(), whole.size());
        EXPECT_EQ(Differing(shown, image, [&](int X, int Y) { return whole.pixel(X, Y); }), 0);
    });
}

TEST_F(ScaledForm, EveryCanvasPixelShowsAsTheScalesBlock) {
    Drive([](ui::TForm1& form, toolkit::TImage& image) {
        const QPoint at = image.mapTo(&form, QPoint(0, 0));
        EXPECT_EQ(
            Differing(Shown(form), image, [&](int X, int Y) { return image.Canvas.Image().pixel(Under(X, Y) - at); }),
            0);
    });
}

}  // namespace
