// The up-down control's mouse buttons: only the left one steps and saves.
#include "toolkit/tupdown.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

struct UpDownUnderTest {
    testsupport::FakeOs fake;
    toolkit::ScopedOs os{fake};
    QWidget parent;
    toolkit::TUpDown updown{&parent, 0, 0, 34, 17};
    int steps = 0;
    int mouseUps = 0;

    UpDownUnderTest() {
        updown.SetPosition(50);
        updown.SetOnChanging([this](QObject*, bool&) { ++steps; });
        updown.SetOnMouseUp([this](QObject*) { ++mouseUps; });
    }
};

TEST(UpDown, OnlyTheLeftButtonStepsRepeatsAndRunsTheRelease) {
    struct Case {
        Qt::MouseButton button;
        int afterPress;   // on the increase button
        int afterRepeat;  // held 650 ms: repeats at 400, 500 and 600 ms
        int mouseUps;     // per press and release
        int afterSecond;  // a double click's second press on the decrease button
    };
    const Case cases[] = {
        {Qt::LeftButton, 51, 54, 1, 53},
        {Qt::RightButton, 50, 50, 0, 50},
        {Qt::MiddleButton, 50, 50, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        UpDownUnderTest t;
        QTest::mousePress(t.updown.Up(), c.button);
        EXPECT_EQ(t.updown.Position(), c.afterPress);
        t.fake.tick += 650;
        t.updown.Repeat();
        EXPECT_EQ(t.updown.Position(), c.afterRepeat);
        EXPECT_EQ(t.steps, c.afterRepeat - 50);
        QTest::mouseRelease(t.updown.Up(), c.button);
        EXPECT_EQ(t.mouseUps, c.mouseUps);

        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(3, 3), t.updown.Down()->mapToGlobal(QPointF(3, 3)),
                           c.button, c.button, Qt::NoModifier);
        QCoreApplication::sendEvent(t.updown.Down(), &second);
        EXPECT_EQ(t.updown.Position(), c.afterSecond);
        QTest::mouseRelease(t.updown.Down(), c.button);
        EXPECT_EQ(t.mouseUps, 2 * c.mouseUps);
    }
}

TEST(UpDown, AnotherButtonWhileTheLeftIsHeldNeitherEndsTheHoldNorSaves) {
    for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(other);
        UpDownUnderTest t;
        QTest::mousePress(t.updown.Up(), Qt::LeftButton);
        QTest::mousePress(t.updown.Up(), other, Qt::NoModifier, QPoint(3, 3));
        QTest::mouseRelease(t.updown.Up(), other, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(t.mouseUps, 0);
        t.fake.tick += 450;
        t.updown.Repeat();
        EXPECT_EQ(t.updown.Position(), 52);  // still held: the press and one repetition
        QTest::mouseRelease(t.updown.Up(), Qt::LeftButton);
        EXPECT_EQ(t.mouseUps, 1);
    }
}

// Held, the button repeats after kDelay and then every kInterval, counted
// from the press; each new press counts afresh. HELD: ms since the press at
// which the repetition timer runs, and the position it leaves.
TEST(UpDown, RepetitionWhileHeldCountsFromEachPress) {
    struct Point {
        uint32_t held;
        int16_t position;
    };
    const std::vector<Point> hold = {{399, 51}, {400, 52}, {499, 52}, {500, 53}, {650, 54}, {1020, 58}};
    UpDownUnderTest t;
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press == 0 ? "first press" : "second press");
        const uint32_t pressedAt = t.fake.tick;
        const int16_t start = t.updown.Position();
        QTest::mousePress(t.updown.Up(), Qt::LeftButton);
        EXPECT_EQ(t.updown.Position(), start + 1);
        for (const Point& p : hold) {
            t.fake.tick = pressedAt + p.held;
            t.updown.Repeat();
            EXPECT_EQ(t.updown.Position(), start + p.position - 50) << "held " << p.held << " ms";
        }
        QTest::mouseRelease(t.updown.Up(), Qt::LeftButton);
        t.fake.tick += 2000;
        t.updown.Repeat();  // released: no more steps
        EXPECT_EQ(t.updown.Position(), start + 8);
    }
}

// Held, the button repeats on its own: the press sets the repetition timer
// for the first repetition, kDelay after it; that step comes before a timer
// set half an interval later, with no one calling Repeat.
TEST(UpDown, APressSetsTheRepetitionTimerForTheFirstRepetition) {
    UpDownUnderTest t;
    std::vector<std::string> order;
    t.updown.SetOnChanging([&](QObject*, bool&) { order.push_back("step"); });
    QTest::mousePress(t.updown.Up(), Qt::LeftButton);
    t.fake.tick += toolkit::TUpDown::kDelay;  // the first repetition is due by the tick counter
    QEventLoop loop;
    QTimer::singleShot(toolkit::TUpDown::kDelay + toolkit::TUpDown::kInterval / 2, Qt::PreciseTimer, &loop, [&] {
        order.push_back("half an interval after it");
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(order, (std::vector<std::string>{"step", "step", "half an interval after it"}));
    EXPECT_EQ(t.updown.Position(), 52);
    QTest::mouseRelease(t.updown.Up(), Qt::LeftButton);
}

// The repetition timer is set for the next step that is due, not a fixed
// interval after it ran: run 495 ms after the press, its next run (the
// step due at 500 ms) comes well before a timer of half an interval.
TEST(UpDown, TheRepetitionTimerIsSetForTheDueStep) {
    UpDownUnderTest t;
    std::vector<std::string> order;
    QTest::mousePress(t.updown.Up(), Qt::LeftButton);
    t.fake.tick += 495;
    t.updown.Repeat();
    ASSERT_EQ(t.updown.Position(), 52);
    t.fake.tick += 5;
    t.updown.SetOnChanging([&](QObject*, bool&) { order.push_back("step"); });
    QEventLoop loop;
    QTimer::singleShot(toolkit::TUpDown::kInterval / 2, Qt::PreciseTimer, &loop, [&] {
        order.push_back("half an interval");
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(order, (std::vector<std::string>{"step", "half an interval"}));
    QTest::mouseRelease(t.updown.Up(), Qt::LeftButton);
}

// OnChanging sees the position already moved; a step it refuses is taken
// back, whether pressed or repeated, and one it allows stays.
TEST(UpDown, AStepTheHandlerRefusesIsTakenBack) {
    struct Case {
        const char* name;
        bool up;
        int16_t start;
        bool allow;
        int16_t seen;   // by the handler at the press
        int16_t after;  // the press and three repetitions
    };
    const Case cases[] = {
        {"up, allowed", true, 50, true, 51, 54},
        {"up, refused", true, 50, false, 51, 50},
        {"down, allowed", false, 50, true, 49, 46},
        {"down, refused", false, 50, false, 49, 50},
        {"up at the top, refused", true, 100, false, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpDownUnderTest t;
        t.updown.SetPosition(c.start);
        std::vector<int16_t> seen;
        t.updown.SetOnChanging([&](QObject*, bool& allow) {
            seen.push_back(t.updown.Position());
            allow = c.allow;
        });
        QToolButton* button = c.up ? t.updown.Up() : t.updown.Down();
        QTest::mousePress(button, Qt::LeftButton);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.seen);
        EXPECT_EQ(t.updown.Position(), c.allow ? c.seen : c.start);
        t.fake.tick += 650;
        t.updown.Repeat();
        EXPECT_EQ(seen.size(), 4u);
        EXPECT_EQ(t.updown.Position(), c.after);
        QTest::mouseRelease(button, Qt::LeftButton);
    }
}

// The button in the control's left half shows a left arrow and steps down,
// the one in its right half a right arrow and steps up.
TEST(UpDown, TheLeftHalfDecreasesTheRightHalfIncreases) {
    struct Case {
        QPoint at;
        Qt::ArrowType arrow;
        int16_t after;
    };
    const Case cases[] = {{{3, 8}, Qt::LeftArrow, 49}, {{30, 8}, Qt::RightArrow, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x());
        UpDownUnderTest t;
        auto* button = qobject_cast<QToolButton*>(t.updown.childAt(c.at));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->arrowType(), c.arrow);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(t.updown.Position(), c.after);
    }
}

}  // namespace
