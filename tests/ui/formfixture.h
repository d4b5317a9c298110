// The main window in a working folder of its own, offscreen.
#pragma once

#include "ui/form1.h"

#include "dial/dial.h"
#include "monitor/cycle.h"
#include "tests/support/appfixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kordavo_u;
namespace fs = std::filesystem;

class Form1 : public AppTest {
protected:
    void SetUp() override {
        fs::create_directories(work / "data");
        LOGFILENAME = (work / "data" / "kordavo.log").string();
        WORKNAME = (work / "data" / "kordavo.wrk").string();
        STATUSFILENAME = (work / "status.ini").string();
        INIFILENAME = ConfigFile().string();
        CREATELOG();
        SETTINGSFILENAME = (work / "settings.ini").string();
        dial::OLDUHEL = 0.0;  // as at program start
        monitor::CYCLE = monitor::TCycle{};
        for (int n = 1; n <= 5; ++n) SKONZ[n] = 90;  // sliders stay at their designed 10
        TIMECONTROL1 = TIMECONTROL2 = 10;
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

