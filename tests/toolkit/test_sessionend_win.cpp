// The end of the operator's session (a log-off, Windows shutting down)
// reaches the event loop as a stop request, and the session may end. On
// Qt's windows platform (under Xvfb): the session's messages go to native
// windows.
#include "toolkit/stopsignals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include <windows.h>

namespace {

TEST(StopSignalsWin, TheSessionsEndIsAStopRequest) {
    QWidget window;
    window.show();
    std::vector<std::string> stops;
    new toolkit::TStopSignals(&window, [&](const char* name) { stops.emplace_back(name); });
    const HWND native = reinterpret_cast<HWND>(window.winId());
    EXPECT_EQ(SendMessageW(native, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(stops, std::vector<std::string>{"WM_QUERYENDSESSION"});
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "windows");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
