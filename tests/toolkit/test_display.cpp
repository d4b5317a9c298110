// The display lost while the window stands: Qt's report of it ends the
// process through the handler given, once, on the GUI thread.
#include "toolkit/display.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The two ways Qt's X platform reports it: from the event loop, and from
// Xlib's handler of a fatal I/O error.
const char kFromEventLoop[] = "The X11 connection broke (error 1). Did the X11 server die?";
const char kFromXlib[] = "The X11 connection broke: I/O error (code 1)";

std::vector<std::string> shown;  // what the handler in place before received

void Shown(QtMsgType, const QMessageLogContext&, const QString& message) { shown.push_back(message.toStdString()); }

TEST(DisplayLost, TheReportEndsTheProcessThroughTheHandlerOnce) {
    struct Case {
        const char* name;
        std::function<void()> message;  // in a child whose watch answers 40 + the runs of its handler
        int exitCode;                   // 0: the child went on to its end
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"from the event loop", [] { qWarning("%s", kFromEventLoop); }, 41, {kFromEventLoop}},
        {"from Xlib", [] { qWarning("%s", kFromXlib); }, 41, {kFromXlib}},
        {"another warning",
         [] { qWarning("QXcbConnection: XCB error: 3 (BadWindow)"); },
         0,
         {"QXcbConnection: XCB error: 3 (BadWindow)"}},
        {"on another thread", [] { std::thread([] { qWarning("%s", kFromEventLoop); }).join(); }, 0, {kFromEventLoop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fflush(nullptr);  // the child's exit flushes what it inherited
        const int exitCode = testsupport::InChild([&] {
            setenv("DISPLAY", ":57", 1);
            shown.clear();
            qInstallMessageHandler(Shown);
            static int runs = 0;
            toolkit::WhenDisplayLost([&](const std::string& display) {
                ++runs;
                const bool shownFirst = display == ":57" && shown == c.shown;
                qWarning("%s", kFromXlib);  // a report meanwhile runs nothing again
                return shownFirst ? 40 + runs : 99;
            });
            c.message();
            return shown == c.shown ? 0 : 98;
        });
        EXPECT_EQ(exitCode, c.exitCode);
    }
}

}  // namespace
