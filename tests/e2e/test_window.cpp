// A whole batch in a real X server: the real instrument against the plant
// simulator, seen through screenshots and the plant's result variables.
#include "tests/e2e/process.h"
#include "tests/support/support.h"
#include "tools/batches/controlpicture.h"
#include "tools/batches/offscreen.h"
#include "tools/batches/palette.h"
#include "tools/batches/timeplot.h"

#include "archive/store.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <functional>
#include <regex>
#include <utility>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the instrument binary inside a throwaway X server while a plant simulator plays a timed
// scenario, then judges the screen, the window title and the shared results. The fixture prepares
// private directories, one environment for the child processes and the server; polling helpers
// wait for files or windows to appear. Two tests play the same scenario, one checking the live
// views by pixel counts, the other the archive viewer afterwards. The remaining test takes the
// server away and checks how the instrument ends. The memory store must be created before the
// instrument starts, and result values are read before teardown removes it.
constexpr int kLeft = 100, kTop = 100;  // the window's client area on the screen

// Each line holds a time in seconds, an action and its arguments. The screenshot times and the
// second counts expected in the results depend on these times, so change them together.
const char kScenario[] =
    "0    set  GI_Mixer1_on 1\n"
    "0    set  G_Mixer1_Consistency_Display 0\n"
    "1    set  G_Mixer1_Order_Code ORD-E2E\n"
    "1    set  W_Consistency_Degree 2\n"
    "1    ramp G_Mixer1_Consistency_Display 0 60 3\n"
    "4    ramp G_Mixer1_Consistency_Display 60 50 4\n"
    "8    set  W_Consistency_Degree 128\n"
    "11   set  W_Consistency_Degree 0\n"
    "12   set  GI_Mixer1_on 0\n"
    "14   end\n";

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        E2E_NEEDS_PRIVATE_MIXSYS();
        fs::create_directories(mixsys / "consist");
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        // The process id in the store's name keeps simultaneous runs of this program from sharing
        // memory.
        env = {{"MEMSH_STORE", "/kordavo-win-" + std::to_string(getpid())},
               {"QT_QPA_PLATFORM", "xcb"},
               {"XDG_RUNTIME_DIR", runtime.string()}};
        fs::create_directories(SCREENSHOT_DIR);
        StartXvfb();
    }
    void TearDown() override {
        // TearDown runs even when SetUp returned early. An empty env means that neither the store
        // nor the server was set up.
        if (!env.empty()) {
            e2e::Run({PLANTSIM_BIN, "remove"}, env);
            StopXvfb(SIGTERM);
        }
        e2e::EndAll();
    }

    // A fresh X server on a display it picks itself from those free, which
    // becomes the instrument's: it writes the display's number once it
    // takes connections. An X server resets when its last client leaves and
    // drops a connection being made meanwhile; the server of an operator's
    // session always has a client, so by default this one never resets
    // (-noreset), whatever the test's own short-lived clients do.
    void StartXvfb(const char* whenAlone = "-noreset", const char* screen = "800x600x24") {
        const fs::path number = work / "display.txt";
        fs::remove(number);
        xvfb = e2e::Start({"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 \"$2\" -br -nolisten tcp \"$1\" 3>\"$0\"",
                           number.string(), whenAlone, screen},
                          {}, work / "xvfb.txt");
        std::string text;
        e2e::WaitFor([&] { return (text = testsupport::ReadFile(number)).find('\n') != std::string::npos; }, 60s);
        ASSERT_NE(text.find('\n'), std::string::npos)
            << "Xvfb did not start: " << testsupport::ReadFile(work / "xvfb.txt");
        display = ":" + text.substr(0, text.find('\n'));
        env["DISPLAY"] = display;
    }
    void StopXvfb(int signalNumber) {
        if (xvfb <= 0) return;
        kill(xvfb, signalNumber);
        e2e::WaitExit(xvfb, 60s);
        // A killed server leaves its lock and socket behind.
        const fs::path lock = "/tmp/.X" + display.substr(1) + "-lock";
        if (std::atoi(testsupport::ReadFile(lock).c_str()) == xvfb) {
            fs::remove("/tmp/.X11-unix/X" + display.substr(1));
            fs::remove(lock);
        }
        xvfb = 0;
    }

    QImage Screenshot(const std::string& name) {
        const fs::path file = fs::path(SCREENSHOT_DIR) / (name + ".png");
        EXPECT_EQ(e2e::Run({"import", "-display", display, "-window", "root", file.string()}, {}), 0);
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    }
    std::string Get(const char* name) {
        const fs::path out = work / "get.txt";
        fs::remove(out);
        e2e::WaitExit(e2e::Start({PLANTSIM_BIN, "get", name}, env, out), 10s);
        std::string text = testsupport::ReadFile(out);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    std::string Caption() {
        const fs::path out = work / "caption.txt";
        fs::remove(out);
        e2e::WaitExit(
            e2e::Start({"sh", "-c", "xdotool getwindowname $(xdotool search --name '\xC2\xB0/' | head -1)"}, env, out),
            10s);
        std::string text = testsupport::ReadFile(out);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    // Whether the X server knows a window of this title (shown or not).
    bool WindowStands(const std::string& title) {
        return e2e::WaitExit(e2e::Start({"xdotool", "search", "--name", title}, env, work / "found.txt"), 30s) == 0;
    }
    // Screenshots until SHOWS holds for one (a redraw may still be on its
    // way) or the time of a hung instrument is up; the last one taken.
    QImage ScreenshotWhen(const std::string& name, const std::function<bool(const QImage&)>& shows) {
        QImage shot;
        e2e::WaitFor([&] { return shows(shot = Screenshot(name)); }, 60s);
        return shot;
    }
    // Whether the plant's log has a line that holds TEXT.
    bool PlantSaid(const std::string& text) {
        return testsupport::ReadFile(work / "plant.txt").find(text) != std::string::npos;
    }

    testsupport::TempDir work;
    // Must stay above mixsys and runtime, whose initialisers use it: members are initialised in
    // declaration order.
    testsupport::TempDir root;
    fs::path mixsys = root.path() / "mixsys";
    fs::path runtime = root.path() / "runtime";
    // Includes the leading colon, as in ":5"; substr(1) gives the bare number for the lock and
    // socket names.
    std::string display;
    pid_t xvfb = 0;
    std::map<std::string, std::string> env;
};

// Pixels of one colour in a box of the screenshot (client coordinates).
int Count(const QImage& shot, QRgb colour, int x0, int y0, int x1, int y1) {
    // The right and bottom edges are exclusive: a box from 86 to 89 covers three columns.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += shot.pixel(kLeft + x, kTop + y) == colour;
    return n;
}

TEST_F(RealWindow, ABatchShownOnTheDialAndTheChartAndHandedToThePlant) {
    testsupport::WriteFile(mixsys / "consist" / "kordavo.ini",
                           "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
                           "[Position]\r\nLeft=100\r\nTop=100\r\n"
                           "[S_Consistency]\r\nRange=100\r\nS2=45\r\nTimeControl1=3\r\nTimeControl2=6\r\n");
    testsupport::WriteFile(work / "scenario.txt", kScenario);
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
    const pid_t instrument =
        e2e::Start(e2e::InPrivateMixsys(mixsys, work.path(), {KORDAVO_BIN}), env, work / "output.txt");
    // The window stands (hidden until the mixer is on): its timers run.
    ASSERT_TRUE(e2e::WaitFor([&] { return WindowStands("^Consistency$"); }, 60s))
        << testsupport::ReadFile(work / "output.txt");
    const pid_t plant = e2e::Start({PLANTSIM_BIN, "run", (work / "scenario.txt").string()}, env, work / "plant.txt");

    // The batch runs: the dial view. The needle stands between the values 40
    // and 65 (right of the top), not on the zero mark.
    const auto onNeedle = [](const QImage& dial) {
        int n = 0;
        for (double v = 40; v <= 65; v += 0.5) {
            const double a = v * 5.49778714378213816723 / 100 + 1.96349540849362077404;
            const int x = 100 + static_cast<int>(std::lround(std::cos(a) * 35));
            const int y = 90 + static_cast<int>(std::lround(std::sin(a) * 35));
            n += Count(dial, 0xFF000000u, x - 1, y - 1, x + 2, y + 2) > 0;
        }
        return n;
    };
    const auto onZero = [](const QImage& dial) { return Count(dial, 0xFF000000u, 86, 121, 89, 124); };
    const auto windowThere = [](const QImage& dial) { return Count(dial, 0xFFFFFFFFu, 0, 0, 205, 177); };
    const QImage dial = ScreenshotWhen("batch-dial-view", [&](const QImage& shot) {
        return onNeedle(shot) > 0 && onZero(shot) == 0 && windowThere(shot) > 20000;
    });
    EXPECT_GT(onNeedle(dial), 0);
    EXPECT_EQ(onZero(dial), 0);
    EXPECT_GT(windowThere(dial), 20000);

    // After the discharge, all three results handed to the plant: the chart view.
    ASSERT_TRUE(e2e::WaitFor(
        [&] {
            return PlantSaid("result W_Consistency_T1 = \"") && PlantSaid("result W_Consistency_T2 = \"") &&
                   PlantSaid("result W_Consistency_T3 = \"");
        },
        60s))
        << testsupport::ReadFile(work / "plant.txt");
    e2e::Run({"xdotool", "mousemove", std::to_string(kLeft + 170), std::to_string(kTop + 188), "click", "1"}, env);
    const int H = 177;
    const auto curve = [&](const QImage& chart) { return Count(chart, 0xFF000000u, 2 + 15, 0, 2 + 60, H - 12); };
    const auto t1Mark = [](const QImage& chart) { return Count(chart, 0xFFFF0000u, 2 + 30, 80, 2 + 60, 140); };
    const auto t3Mark = [](const QImage& chart) { return Count(chart, 0xFF0000FFu, 2 + 42, 80, 2 + 75, 140); };
    const auto dischargeLine = [&](const QImage& chart) { return Count(chart, 0xFF008000u, 2 + 35, 0, 2 + 50, H); };
    const QImage chart = ScreenshotWhen("batch-chart-view", [&](const QImage& shot) {
        return curve(shot) > 10 && t1Mark(shot) > 0 && t3Mark(shot) > 0 && dischargeLine(shot) > 30;
    });
    EXPECT_GT(curve(chart), 10);
    EXPECT_GT(t1Mark(chart), 0);          // T1 mark near (32, 177 - v - 30)
    EXPECT_GT(t3Mark(chart), 0);          // T3 mark near (44, ...)
    EXPECT_GT(dischargeLine(chart), 30);  // discharge line near x 43
    const std::string caption = Caption();

    // The mixer is off: the window is gone.
    ASSERT_TRUE(e2e::WaitFor([&] { return PlantSaid("set    GI_Mixer1_on = 0"); }, 60s))
        << testsupport::ReadFile(work / "plant.txt");
    const auto whiteInWindow = [](const QImage& shot) { return Count(shot, 0xFFFFFFFFu, 0, 0, 395, 203); };
    const QImage hidden = ScreenshotWhen("after-batch", [&](const QImage& shot) { return whiteInWindow(shot) == 0; });
    EXPECT_EQ(whiteInWindow(hidden), 0);

    ASSERT_TRUE(e2e::WaitExit(plant, 60s).has_value());
    testsupport::WriteFile(work / "quit", "");
    const auto exitCode = e2e::WaitExit(instrument, 60s);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0) << testsupport::ReadFile(work / "output.txt");

    const std::string t1 = Get("W_Consistency_T1"), t2 = Get("W_Consistency_T2"), t3 = Get("W_Consistency_T3");
    EXPECT_TRUE(std::regex_match(t1, std::regex("[0-9]+\xC2\xB0/3s"))) << t1;
    EXPECT_TRUE(std::regex_match(t3, std::regex("[0-9]+\xC2\xB0/6s"))) << t3;
    EXPECT_TRUE(std::regex_match(t2, std::regex("[0-9]+\xC2\xB0/[67]s"))) << t2;
    EXPECT_EQ(caption, t1 + "    " + t2 + "    " + t3);
    const std::string plantLog = testsupport::ReadFile(work / "plant.txt");
    EXPECT_NE(plantLog.find("result W_Consistency_T1 = \"" + t1 + "\""), std::string::npos) << plantLog;
}

TEST_F(RealWindow, ALostDisplayIsLoggedAndEndsThroughTheFinalStageWithAnErrorCode) {
    testsupport::WriteFile(mixsys / "consist" / "kordavo.ini",
                           "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n");
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
    struct Case {
        int signalNumber;
        const char* name;
    };
    const Case cases[] = {{SIGKILL, "the X server dies"}, {SIGTERM, "the X server stops, as for a restart"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (xvfb <= 0) StartXvfb();
        fs::remove(work / "status.ini");
        const pid_t instrument =
            e2e::Start(e2e::InPrivateMixsys(mixsys, work.path(), {KORDAVO_BIN}), env, work / "output.txt");
        // The window stands once the X server knows it (shown or hidden with the mixer).
        ASSERT_TRUE(e2e::WaitFor([&] { return WindowStands("^Consistency$"); }, 60s))
            << testsupport::ReadFile(work / "output.txt");
        const std::string lost = display;
        StopXvfb(c.signalNumber);

        const auto exitCode = e2e::WaitExit(instrument, 60s);
        ASSERT_TRUE(exitCode.has_value()) << "the instrument did not end";
        EXPECT_EQ(*exitCode, 1) << testsupport::ReadFile(work / "output.txt");
        const std::vector<std::string> log = testsupport::LogMessages(work / "data" / "kordavo.log");
        const std::vector<std::string> end = {"# Display " + lost + " lost",
                                              "Destroy",
                                              "Write status [3]              count (1)",
                                              "finalization",
                                              "MemShClose 1",
                                              "Write status [4]              count (1)"};
        ASSERT_GE(log.size(), end.size());
        EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<std::ptrdiff_t>(end.size()), log.end()), end);
        EXPECT_EQ(testsupport::ReadFile(work / "status.ini"), "[General]\r\nStatus=4\r\n");
    }
}

// A plant PC may run a bare X server with the instrument its only client:
// such a server ends (with -terminate; without it, it resets and drops a
// connection being made meanwhile) when its last client leaves. The
// instrument's look at the display before its window must not be that.
TEST_F(RealWindow, AnInstrumentAloneOnItsDisplayStartsOnIt) {
    testsupport::WriteFile(mixsys / "consist" / "kordavo.ini",
                           "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n");
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
    StopXvfb(SIGTERM);
    ASSERT_NO_FATAL_FAILURE(StartXvfb("-terminate"));
    const pid_t instrument =
        e2e::Start(e2e::InPrivateMixsys(mixsys, work.path(), {KORDAVO_BIN}), env, work / "output.txt");
    // No client of the test's own meanwhile: the archive's file is made once
    // the window stands, and a quit file then ends the run.
    ASSERT_TRUE(e2e::WaitFor([&] { return fs::exists(work / "data" / "batches.db") || e2e::Ended(instrument); }, 60s));
    ASSERT_FALSE(e2e::Ended(instrument)) << testsupport::ReadFile(work / "output.txt");
    testsupport::WriteFile(work / "quit", "");
    EXPECT_EQ(e2e::WaitExit(instrument, 60s), std::optional<int>(0)) << testsupport::ReadFile(work / "output.txt");
}

}  // namespace

// The engineer's look back after the batch: the history window lists it
// and draws its curve once it is chosen.
TEST_F(RealWindow, TheHistoryWindowShowsTheBatchJustRun) {
    testsupport::WriteFile(mixsys / "consist" / "kordavo.ini",
                           "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
                           "[S_Consistency]\r\nS2=45\r\nTimeControl1=3\r\nTimeControl2=6\r\n");
    testsupport::WriteFile(work / "scenario.txt", kScenario);
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
    const pid_t instrument =
        e2e::Start(e2e::InPrivateMixsys(mixsys, work.path(), {KORDAVO_BIN}), env, work / "output.txt");
    ASSERT_TRUE(e2e::WaitFor([&] { return WindowStands("^Consistency$"); }, 60s))
        << testsupport::ReadFile(work / "output.txt");
    ASSERT_EQ(e2e::WaitExit(
                  e2e::Start({PLANTSIM_BIN, "run", (work / "scenario.txt").string()}, env, work / "plant.txt"), 60s),
              std::optional<int>(0));
    testsupport::WriteFile(work / "quit", "");
    ASSERT_EQ(e2e::WaitExit(instrument, 60s), std::optional<int>(0));

    e2e::Start({BATCHES_BIN, "view", "--archive", (work / "data" / "batches.db").string()}, env, work / "view.txt");
    const auto found = [&] {
        return e2e::Run({"sh", "-c", "xdotool search --name '^Kordavo batches$' windowmove 0 0"}, env) == 0;
    };
    ASSERT_TRUE(e2e::WaitFor(found, 60s)) << testsupport::ReadFile(work / "view.txt");
    const auto black = [](const QImage& shot) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) == 0xFF000000u;
        return n;
    };
    // The list drawn: the batch's row, dark text on white, in two
    // screenshots in a row alike (the screen around the window is black).
    const auto rowDrawn = [](const QImage& shot) {
        int white = 0, dark = 0;
        for (int y = 58; y < 76; ++y)
            for (int x = 12; x < 400; ++x) {
                white += shot.pixel(x, y) == 0xFFFFFFFFu;
                dark += shot.pixel(x, y) == 0xFF000000u;
            }
        return white > 3000 && dark > 20;
    };
    int listed = -1;
    ScreenshotWhen("history-window-listed", [&](const QImage& shot) {
        const int before = std::exchange(listed, black(shot));
        return rowDrawn(shot) && listed == before;
    });
    e2e::Run({"xdotool", "mousemove", "60", "67", "click", "1"}, env);  // the batch's row
    const QImage chosen =
        ScreenshotWhen("history-window", [&](const QImage& shot) { return black(shot) - listed > 100; });
    EXPECT_GT(black(chosen) - listed, 100) << "the chosen batch's curve is drawn";
}

namespace {

bool Dark(QRgb pixel) { return qRed(pixel) < 110 && qGreen(pixel) < 110 && qBlue(pixel) < 110; }

// The white picture a pane draws (its rows of white across most of it), in
// the screenshot's part below TOP and left of RIGHT; empty where none is.
QRect WhitePicture(const QImage& shot, int top, int right) {
    QRect found;
    for (int y = top; y < shot.height(); ++y) {
        int white = 0, first = -1, last = -1;
        for (int x = 0; x < right; ++x)
            if (shot.pixel(x, y) == 0xFFFFFFFFu) {
                ++white;
                if (first < 0) first = x;
                last = x;
            }
        if (white < 300) continue;
        const QRect row(first, y, last - first + 1, 1);
        found = found.isNull() ? row : found.united(row);
    }
    return found;
}

// Of a horizontal line from X0 to X1 at Y (a row either side too), the
// share of dark pixels.
double DarkShare(const QImage& shot, int x0, int x1, int y) {
    int dark = 0;
    for (int x = x0; x < x1; ++x) {
        bool any = false;
        for (int dy = -1; dy <= 1; ++dy) any = any || Dark(shot.pixel(x, y + dy));
        dark += any;
    }
    return double(dark) / std::max(1, x1 - x0);
}

}  // namespace

// The engineer's analysis in a real X server: the history window's control
// chart of a fixture's batches, whose limits are known by hand, with its
// lines where the chart's layout puts them at the size the window gives it;
// and the chosen batch's curve on true seconds, reaching the batch's last
// second.
TEST_F(RealWindow, TheHistoryWindowChartsTheBatchesAndTheCurveOnTrueSeconds) {
    StopXvfb(SIGTERM);
    ASSERT_NO_FATAL_FAILURE(StartXvfb("-noreset", "1280x800x24"));
    // 20 batches of two minutes, T1 60 and 64 in turn: the mean 62, the
    // moving range 4, sigma 4 / 1.128; the curve rises to T1 in 10 s, stays
    // there, and falls to 30 for the last 20 s, a step each 200 ms, a tick
    // each second.
    const fs::path db = work / "fixture.db";
    std::vector<archive::TBatchRecord> records;
    {
        auto store = archive::TStore::OpenForWriting(db);
        for (int n = 0; n < 20; ++n) {
            archive::TBatchRecord& r = records.emplace_back();
            r.id = n + 1;
            r.start = {1797375600000 + int64_t{n} * 300'000, 60};  // from 2026-12-16T00:00+01:00
            r.end = archive::TWallTime{r.start.utcMs + 120'000, 60};
            r.batchClass = 2;
            r.level = 70;
            r.recipe = "R1";
            r.order = "4711";
            r.outcome = archive::Outcome::Discharged;
            const int t1 = n % 2 ? 64 : 60;
            r.results[archive::T1] = archive::TResult{std::to_string(t1) + "\xC2\xB0/6s", t1, 6, true};
            for (uint32_t ms = 0; ms <= 120'000; ms += 200)
                r.steps.push_back(
                    {ms, ms > 100'000 ? 30 : int32_t(std::min<uint32_t>(ms / 1000 * t1 / 10, uint32_t(t1)))});
            for (uint32_t ms = 0; ms <= 120'000; ms += 1000)
                r.ticks.push_back({ms, float(r.steps[ms / 200].displayed)});
            store->Save(r);
        }
    }
    const batches::TOffscreen offscreen;  // the layouts measure their labels
    const auto chart = batches::ControlChartOf(records, archive::T1);
    ASSERT_TRUE(chart.has_value());
    EXPECT_NEAR(chart->limits.centre, 62, 1e-9);
    EXPECT_NEAR(chart->limits.Upper(), 62 + 3 * 4 / 1.128, 1e-9);
    EXPECT_NEAR(chart->limits.Lower(), 62 - 3 * 4 / 1.128, 1e-9);

    e2e::Start({BATCHES_BIN, "view", "--archive", db.string()}, env, work / "view.txt");
    ASSERT_TRUE(e2e::WaitFor(
        [&] {
            return e2e::Run({"sh", "-c", "xdotool search --name '^Kordavo batches$' windowmove 0 0"}, env) == 0;
        },
        60s))
        << testsupport::ReadFile(work / "view.txt");
    // The empty curves pane under its tab, below the list: the first of a
    // hundred rows of one colour down the window's left part, not that of
    // the filter's field above (nor the black screen before the window draws).
    int paneTop = -1;
    e2e::WaitFor(
        [&] {
            const QImage shot = Screenshot("history-listed");
            const QRgb pane = shot.pixel(200, 500);
            for (int y = 200; y < 500 && paneTop < 0; ++y) {
                bool same = true;
                for (int dy = 0; dy < 100 && same; ++dy) same = shot.pixel(200, y + dy) == pane;
                if (same && pane != shot.pixel(200, 20)) paneTop = y;
            }
            return paneTop > 0;
        },
        60s);
    ASSERT_GT(paneTop, 0) << testsupport::ReadFile(work / "view.txt");

    // The control chart's tab, right of the curves' on the tab bar above
    // the pane: clicked along the bar until its white chart shows.
    const auto limitsShown = [&](const QImage& shot, const QRect& canvas) {
        if (canvas.width() < 400 || canvas.height() < 200) return false;
        const batches::TControlLayout layout = batches::LayOutControl(*chart, {canvas.width(), canvas.height()}).layout;
        const int x0 = canvas.left() + int(layout.individuals.left()) + 2,
                  x1 = canvas.left() + int(layout.individuals.right()) - 2;
        const auto at = [&](double value) { return canvas.top() + int(std::lround(layout.Y(value))); };
        const batches::TControlLimits& l = chart->limits;
        // CL solid, UCL and LCL dashed; no line at 1.5 sigma.
        return DarkShare(shot, x0, x1, at(l.centre)) > 0.9 && DarkShare(shot, x0, x1, at(l.Upper())) > 0.5 &&
               DarkShare(shot, x0, x1, at(l.Lower())) > 0.5 &&
               DarkShare(shot, x0, x1, at(l.centre + 1.5 * l.sigma)) < 0.1;
    };
    QRect canvas;
    const auto canvasShown = [&](const QImage& shot) {
        canvas = WhitePicture(shot, paneTop, 560);
        return canvas.width() >= 400 && canvas.height() >= 200;
    };
    for (int x = 20; x < 400 && canvas.isNull(); x += 20) {
        e2e::Run({"xdotool", "mousemove", std::to_string(x), std::to_string(paneTop - 10), "click", "1"}, env);
        // The curves' tab's own does nothing: a short look, and on.
        if (!e2e::WaitFor([&] { return canvasShown(Screenshot("history-control")); }, 3s)) canvas = {};
    }
    ASSERT_FALSE(canvas.isNull()) << "no control chart below the tab bar";
    const QImage control = ScreenshotWhen(
        "history-control", [&](const QImage& shot) { return canvasShown(shot) && limitsShown(shot, canvas); });
    EXPECT_TRUE(limitsShown(control, canvas)) << "CL, UCL and LCL where the chart's layout puts them";

    // Back on the curves' tab, the newest batch (the list's first row)
    // chosen: its curve in the first batch's colour, at T1 until 100 s and
    // at 30 after, up to its last second.
    const archive::TBatchRecord& newest = records.back();
    e2e::Run({"xdotool", "mousemove", "20", std::to_string(paneTop - 10), "click", "1"}, env);
    e2e::Run({"xdotool", "mousemove", "60", "67", "click", "1"}, env);
    const batches::TRgb blue = batches::CurveStyle(0).colour;
    const auto curveAt = [&](const QImage& shot, const QRect& pane, double seconds, double value) {
        const batches::TTimeLayout layout = batches::LayOutTime({newest}, false, {pane.width(), pane.height()}).layout;
        const int x = pane.left() + int(std::lround(layout.X(seconds))),
                  y = pane.top() + int(std::lround(layout.Y(value)));
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QColor c = shot.pixelColor(x + dx, y + dy);
                n += std::abs(c.red() - blue.r) + std::abs(c.green() - blue.g) + std::abs(c.blue() - blue.b) < 60;
            }
        return n;
    };
    QRect pane;
    const QImage curves = ScreenshotWhen("history-curves", [&](const QImage& shot) {
        pane = WhitePicture(shot, paneTop, 560);
        return pane.width() > 400 && curveAt(shot, pane, 119.5, 30) > 0;
    });
    EXPECT_GT(curveAt(curves, pane, 119.5, 30), 0) << "the curve reaches the batch's last second";
    EXPECT_GT(curveAt(curves, pane, 110, 30), 0);
    EXPECT_EQ(curveAt(curves, pane, 110, 64), 0);
    EXPECT_GT(curveAt(curves, pane, 90, 64), 0);
    EXPECT_EQ(curveAt(curves, pane, 90, 30), 0);
}
