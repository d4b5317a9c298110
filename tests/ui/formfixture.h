// The main window in a working folder of its own, offscreen.
#pragma once

#include "ui/form1.h"

#include "monitor/cycle.h"
#include "tests/support/appfixture.h"
#include "tests/support/runstate.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

class Form1 : public AppTest {
protected:
    void SetUp() override {
        StartedRun(90, 10);  // sliders stay at their designed 10
        testsupport::ResetRunState();
    }

    // Runs the event loop until the window ends it; false if it did not
    // within the time given.
    static bool RunUntilClosed(int timeoutMs) {
        bool timedOut = false;
        QTimer::singleShot(timeoutMs, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QApplication::exec();
        return !timedOut;
    }

    testsupport::FakeKeys keys;

    // A new window whose measurement and chord timers stand still, so that
    // only the test drives it.
    std::unique_ptr<ui::TForm1> MakeForm() {
        auto form = std::make_unique<ui::TForm1>(keys);
        form->Timer1.SetEnabled(false);
        form->Timer2.SetEnabled(false);
        return form;
    }

    toolkit::TIniFile Config() const { return toolkit::TIniFile(ConfigFile()); }
};
