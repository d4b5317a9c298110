// The up-down control's mouse buttons: only the left one steps and saves.
#include "toolkit/tupdown.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <QTest>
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

}  // namespace
