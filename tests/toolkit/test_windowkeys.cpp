// The window's own key state for the hide chord.
#include "toolkit/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace {

TEST(WindowKeys, FollowsPressAndReleaseAndForgetsOnDeactivation) {
    toolkit::WindowKeys keys;
    QWidget window;
    QTest::keyPress(&window, Qt::Key_C);
    QTest::keyPress(&window, Qt::Key_O);
    // 67 and 79 are the codes of the letters C and O, which Qt::Key_C and Qt::Key_O share.
    EXPECT_TRUE(keys.KeyDown(67));
    EXPECT_TRUE(keys.KeyDown(79));
    QTest::keyRelease(&window, Qt::Key_C);
    EXPECT_FALSE(keys.KeyDown(67));
    EXPECT_TRUE(keys.KeyDown(79));

    // The last argument, true, is what marks this release as auto-repeat.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_O, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&window, &repeatRelease);  // auto-repeat: still held
    EXPECT_TRUE(keys.KeyDown(79));

    // Once another application has the keyboard, the release of O does not arrive here; without
    // the reset O would stay down.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);  // let go elsewhere
    EXPECT_FALSE(keys.KeyDown(79));
}

}  // namespace
