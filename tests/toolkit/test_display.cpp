// The display the window needs: one that cannot be reached is named before
// the window; lost while the window stands, Qt's report of it ends the
// process through the handler given, once, on the GUI thread.
#include "toolkit/display.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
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

// NAME set to VALUE (unset for none) for the scope, and put back after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_) setenv(name_, previous_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// Qt's platform here is X unless QT_QPA_PLATFORM names another: unset (as
// on a plant PC), empty, "xcb" or "xcb" with options, the display is asked
// for; another platform needs none.
TEST(DisplayReachable, AnXDisplayNoServerAnswersIsNamed) {
    struct Case {
        const char* platform;  // nullptr: unset
        const char* display;   // nullptr: unset
        std::string answer;
    };
    const char* nobody = ":3779";  // a display number no test's server takes
    const Case cases[] = {
        {nullptr, nobody, nobody},
        {"", nobody, nobody},
        {"xcb", nobody, nobody},
        {"xcb:nograb", nobody, nobody},
        {nullptr, nullptr, "(DISPLAY not set)"},
        {"xcb:nograb", "", "(DISPLAY not set)"},
        {"offscreen", nobody, ""},
        {"offscreen", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM ") + (c.platform ? c.platform : "unset") + ", DISPLAY " +
                     (c.display ? c.display : "unset"));
        const ScopedVariable platform("QT_QPA_PLATFORM", c.platform), display("DISPLAY", c.display);
        EXPECT_EQ(toolkit::TDisplayProbe().Unreachable(), c.answer);
    }
}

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
