// Creation, quit and destruction of the main window.
#include "tests/ui/formfixture.h"

#include "ui/coefficients.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QTimerEvent>

#include <algorithm>

using namespace kordavo_u;
namespace fs = std::filesystem;

namespace {

TEST_F(Form1, CreationTakesPositionRangeAndDeletesAStaleQuitFile) {
    // The quit file is written before the window exists and no event loop runs before the checks,
    // so its deletion happens during construction and not in a timer's poll.
    WriteConfig("[Position]\r\nLeft=300\r\nTop=200\r\n[S_Consistency]\r\nRange=250\r\n");
    testsupport::WriteFile(work / "quit", "");
    auto form = MakeForm();
    EXPECT_FALSE(fs::exists(work / "quit"));
    EXPECT_EQ(LogMessages().back(), "WARNING: stale quit file found, deleting it...");
    EXPECT_EQ(form->x(), 300);
    EXPECT_EQ(form->y(), 200);
    EXPECT_EQ(form->Rozsah(), 250);
    EXPECT_EQ(form->windowTitle(), "Consistency");
    EXPECT_EQ(form->height(), 203);
    // MakeForm stops only Timer1 and Timer2, so the quit file is still polled in windows it makes.
    ASSERT_NE(form->quit_timer, nullptr);
    EXPECT_EQ(form->quit_timer->Interval(), 1000);
    EXPECT_TRUE(form->quit_timer->Running());
    EXPECT_EQ(form->Timer1.Interval(), 50);
    EXPECT_EQ(form->Timer2.Interval(), 100);
}

TEST_F(Form1, DefaultsWithoutSettings) {
    auto form = MakeForm();
    EXPECT_EQ(form->x(), 100);
    EXPECT_EQ(form->y(), 100);
    EXPECT_EQ(form->Rozsah(), 100);
    EXPECT_EQ(LogMessages().size(), 1u);  // nothing but the hyphen line
}

// 31501 is one past the largest range the dial draws. For -5 the dial takes 100 while the gauge
// maximum becomes 0; for 31501 the dial takes 100 but the gauge keeps 31501.
TEST_F(Form1, ARangeTheDialCannotDrawFallsBackTo100ForTheDialOnly) {
    struct Case {
        const char* range;
        int32_t gaugeMax;  // the gauges keep the configured range, not below 0
        const char* why;
    };
    for (const Case& c : {Case{"0", 0, "is not above 0"}, Case{"-5", 0, "is not above 0"},
                          Case{"31501", 31501, "needs 31501 scale divisions, more than 31500"},
                          Case{"2147483647", 2147483647, "needs 2147483647 scale divisions, more than 31500"}}) {
        SCOPED_TRACE(c.range);
        testsupport::ResetRunState();
        WriteConfig(std::string("[S_Consistency]\r\nRange=") + c.range + "\r\n");
        auto form = MakeForm();
        EXPECT_EQ(form->Rozsah(), 100);
        EXPECT_EQ(LogMessages().back(),
                  std::string("WARNING: [S_Consistency] Range ") + c.range + " " + c.why + ", the dial uses 100");
        EXPECT_EQ(form->Coefficients().GAUGE[1]->MaxValue(), c.gaugeMax);
        // The dial is drawn: the needle on the zero mark runs through (87, 122).
        int black = 0;
        // One black pixel among the nine around that point is enough, so the check does not depend
        // on exactly how the line is rasterised.
        for (int y = 121; y <= 123; ++y)
            for (int x = 86; x <= 88; ++x) black += form->Image2->Canvas.Pixel(x, y) == toolkit::clBlack;
        EXPECT_GT(black, 0);
        form->RUKA(50);
        EXPECT_EQ(form->LabelKonz->Caption(), "50");
    }
}

TEST_F(Form1, QuitFileEndsAHiddenWindowInOrder) {
    WriteConfig("[General]\r\nStatusFilePath=status.ini\r\n[Position]\r\nLeft=300\r\nTop=200\r\n");
    auto form = MakeForm();
    form->show();
    // The position must differ from the configured 300, 200: only then does reading back 320, 210
    // prove that shutdown saved it.
    form->move(320, 210);
    form->hide();  // the mixer is off most of the day
    // Written after MakeForm, because construction would delete it as stale. With a poll every
    // 1000 ms, the 5000 ms limit leaves room for several.
    testsupport::WriteFile(work / "quit", "");
    ASSERT_TRUE(RunUntilClosed(5000));
    EXPECT_FALSE(fs::exists(work / "quit"));
    // Destruction logs "Destroy" and writes the status, so it has to come before the log and the
    // files are read.
    form.reset();

    const std::vector<std::string> expected = {
        "------------------",
        "INFO: quit file found, exiting...",
        "Destroy",
        "Write status [3]              count (1)",
    };
    EXPECT_EQ(LogMessages(), expected);
    EXPECT_EQ(testsupport::ReadFile(work / "status.ini"), "[General]\r\nStatus=3\r\n");
    EXPECT_EQ(Config().ReadInteger("Position", "Left", 0), 320);
    EXPECT_EQ(Config().ReadInteger("Position", "Top", 0), 210);
    // Saving the position must leave the other sections of the file as they were.
    EXPECT_EQ(Config().ReadString("General", "StatusFilePath", ""), "status.ini");
    EXPECT_EQ(fake.sleeps.front(), 200u);
}

TEST_F(Form1, ParkedWindowKeepsTheSavedPositionAndFailuresAreLogged) {
    WriteConfig("[Position]\r\nLeft=1030\r\nTop=40\r\n");
    // Nothing creates the folder "gone", so the status cannot be written there.
    STATUSFILENAME = (work / "gone" / "status.ini").string();
    const std::string before = testsupport::ReadFile(ConfigFile());
    auto form = MakeForm();
    // The file says 1030 and the window stands at 1024, so a save would change the file's text.
    form->move(1024, 40);
    form.reset();
    EXPECT_EQ(testsupport::ReadFile(ConfigFile()), before);
    const auto messages = LogMessages();
    EXPECT_EQ(messages.back(), "# unwritten status");
    EXPECT_EQ(messages[messages.size() - 2], "Write status [3]              count (10)");
}

TEST_F(Form1, ConfigurationThatCannotBeRewrittenIsLogged) {
    INIFILENAME = (work / "no-such-folder" / "kordavo.ini").string();
    auto form = MakeForm();
    form.reset();
    const auto messages = LogMessages();
    ASSERT_GE(messages.size(), 3u);
    // Entry 0 is the hyphen line and entry 1 "Destroy"; the failed save comes next.
    EXPECT_EQ(messages[2], "# Cannot write " + INIFILENAME);
    EXPECT_FALSE(fs::exists(work / "no-such-folder"));
}

// The intervals of the timers that fired in each pass of the event loop
// (from one wait to the next), in the order they fired.
struct TimerPasses : QObject {
    // Starts with one empty pass, so that back() is valid before the first wait.
    std::vector<std::vector<int>> passes{{}};
    TimerPasses() {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // A wait after which no timer fired reuses the empty pass, so only the last one can be
            // empty.
            if (!passes.back().empty()) passes.emplace_back();
        });
        // A filter on the application sees each timer event before the timer itself does;
        // returning false lets it through.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* timer = qobject_cast<QTimer*>(watched); timer && event->type() == QEvent::Timer)
            passes.back().push_back(timer->interval());
        return false;
    }
    int Fired(int interval) const {
        int n = 0;
        for (const auto& pass : passes) n += static_cast<int>(std::count(pass.begin(), pass.end(), interval));
        return n;
    }
};

// The instrument wakes only as often as its tick asks: the hide chord's and
// the quit file's polls run in a tick's wake, after the tick.
TEST_F(Form1, TheChordAndQuitPollsComeInATicksWake) {
    // Made without MakeForm, since all the window's timers have to run here.
    auto form = std::make_unique<ui::TForm1>(keys);
    TimerPasses fired;
    // Waiting for events is what makes the dispatcher announce each block, which separates the
    // passes. The deadline ends the loop if the 1000 ms poll never fires twice.
    for (const QDeadlineTimer deadline(10000); fired.Fired(1000) < 2 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(fired.Fired(1000), 2);
    for (const auto& pass : fired.passes) {
        if (!pass.empty()) {
            // A pass of 50, 100, 1000 is right; one starting with 100 would mean the chord's poll
            // woke the program by itself.
            EXPECT_EQ(pass.front(), 50) << "a pass of " << pass.size() << " timers";
        }
    }
}

}  // namespace
