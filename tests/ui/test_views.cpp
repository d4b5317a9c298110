// The views, the settings panel's width and the hide chord.
#include "tests/ui/formfixture.h"

#include <QPaintEvent>
#include <QScreen>

#include <random>
#include <vector>

using namespace kordavo_u;

namespace {

// The five clicks run on one form, so each row is the state left by all the rows before it. The
// first Level click widens the form and turns that button's caption to Save; Measure and Graph
// leave the caption alone, and the second Level click turns it back.
TEST_F(Form1, ViewsAndThePanel) {
    auto form = MakeForm();
    EXPECT_EQ(form->ClientWidth(), 205);
    EXPECT_FALSE(form->Measure->isEnabled());
    EXPECT_TRUE(form->Graph->isEnabled());
    EXPECT_TRUE(form->Image2->isVisibleTo(form.get()));
    EXPECT_TRUE(form->LabelKonz->isVisibleTo(form.get()));
    EXPECT_FALSE(form->Image1->isVisibleTo(form.get()));

    struct Step {
        toolkit::TButton* button;
        int width;
        const char* level;
        bool dial;
    };
    const Step steps[] = {
        {form->Graph, 395, "Level", false}, {form->Level, 749, "Save", false},  {form->Measure, 205, "Save", true},
        {form->Graph, 395, "Save", false},  {form->Level, 395, "Level", false},
    };
    for (const Step& s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        // Read after the click, so a failure in the second row is traced as "Save", not "Level".
        SCOPED_TRACE(s.button->Caption().toStdString());
        EXPECT_EQ(form->ClientWidth(), s.width);
        EXPECT_EQ(form->Level->Caption().toStdString(), s.level);
        EXPECT_EQ(form->Image2->isVisibleTo(form.get()), s.dial);
        EXPECT_EQ(form->Image1->isVisibleTo(form.get()), !s.dial);
        EXPECT_EQ(form->Measure->isEnabled(), !s.dial);
        EXPECT_EQ(form->Graph->isEnabled(), s.dial);
    }
    EXPECT_EQ(ui::MAXWIDTHFORM1, 739);
    // The default of -1 differs from the expected 10, so an absent key fails here.
    EXPECT_EQ(Config().ReadInteger("S_Consistency", "TimeControl1", -1), 10);  // saved
}

TEST_F(Form1, TheDialRepaintsOnlyWhatChanged) {
    // The paints the dial image receives.
    struct Paints : QObject {
        std::vector<QRect> boxes;
        bool eventFilter(QObject*, QEvent* e) override {
            // The filter only records; returning false lets the paint go on to the image.
            if (e->type() == QEvent::Paint) boxes.push_back(static_cast<QPaintEvent*>(e)->rect());
            return false;
        }
    } paints;
    auto form = MakeForm();
    form->Image2->installEventFilter(&paints);
    for (double v : {10, 20, 30}) form->RUKA(v);  // hidden, as with the mixer off
    QApplication::processEvents();
    EXPECT_TRUE(paints.boxes.empty());

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    // Drops the paints caused by showing the window, so that the repeated value is judged alone.
    paints.boxes.clear();
    form->RUKA(30);  // where the needle stands
    QApplication::processEvents();
    EXPECT_TRUE(paints.boxes.empty());

    // A fixed seed repeats the same walk on every run with the same library.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> step(-1, 1);
    double value = 30;
    for (int tick = 0; tick < 300; ++tick) {
        // Ticks 0 to 24 of each fifty move by at most 1, ticks 25 to 49 by 9 or not at all, so
        // both small and large needle moves are drawn.
        value += step(random) * (tick % 50 < 25 ? 1 : 9);
        form->RUKA(value);
        // Handling events on each tick keeps the repaints from merging into one.
        QApplication::processEvents();
    }
    // Without a recorded paint the loop below would pass with nothing checked.
    ASSERT_FALSE(paints.boxes.empty());
    for (const QRect& box : paints.boxes) EXPECT_NE(box, form->Image2->rect());
    // What the screen holds after all those partial repaints is what one
    // full repaint of the window draws.
    const QImage shown = form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, whole);
}

TEST_F(Form1, HideChord) {
    struct Case {
        int x;
        int movedTo;
        int tag;
    };
    // Below 1023 the form goes to 1024 and its old x is kept in Tag; from 1023 on it goes to the x
    // in Tag, which is 0 on a new form.
    const Case cases[] = {{300, 1024, 300}, {1030, 0, 0}, {1022, 1024, 1022}, {1023, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // A new form for each case keeps the Tag of one from reaching the next.
        auto form = MakeForm();
        form->move(c.x, 40);
        // One key of the chord alone must neither move the form nor slow the timer.
        keys.down = {67};
        form->Timer2Timer(form.get());
        EXPECT_EQ(form->x(), c.x);
        EXPECT_EQ(form->Timer2.Interval(), 100);
        keys.down = {67, 79};
        form->Timer2Timer(form.get());
        EXPECT_EQ(form->x(), c.movedTo);
        EXPECT_EQ(form->y(), 40);
        EXPECT_EQ(form->Timer2.Tag, c.tag);
        EXPECT_EQ(form->Timer2.Interval(), 1000);
        keys.down.clear();
        form->Timer2Timer(form.get());
        EXPECT_EQ(form->Timer2.Interval(), 100);
    }
    // Held on: out and back once a second.
    auto form = MakeForm();
    // The first tick goes from 300 to 1024 with 300 in Tag, and the second finds 1024 and returns
    // to 300.
    form->move(300, 40);
    keys.down = {67, 79};
    form->Timer2Timer(form.get());
    form->Timer2Timer(form.get());
    EXPECT_EQ(form->x(), 300);
}

}  // namespace
