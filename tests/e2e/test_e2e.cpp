// The real instrument against the real plant simulator.
#include "tests/e2e/process.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the instrument and the plant simulator as separate processes and judges them from outside,
// by exit codes, status.ini, the event log and the simulator's printed results. A test writes the
// configuration, has the simulator create the store, starts the instrument and waits for a status
// or a log line before it acts. It then ends the run by the quit file or a signal and reads what
// was left. The working folder and env tie the processes together, since env gives both the same
// store name. Waits poll up to a limit; fixed sleeps stand only where no file shows the moment.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        E2E_NEEDS_PRIVATE_MIXSYS();
        fs::create_directories(mixsys / "consist");
        // The process id in the store name keeps two test processes running at once from sharing a
        // store. The map stays empty until this line, which TearDown relies on.
        env = {{"MEMSH_STORE", "/kordavo-e2e-" + std::to_string(getpid())}, {"QT_QPA_PLATFORM", "offscreen"}};
    }
    void TearDown() override {
        e2e::EndAll();
        // An empty env means that SetUp returned before it named a store, so there is none of this
        // test's to remove.
        if (!env.empty()) e2e::Run({PLANTSIM_BIN, "remove"}, env);
    }

    void WriteConfig(const std::string& text) { testsupport::WriteFile(mixsys / "consist" / "kordavo.ini", text); }
    // COMMAND is replaceable so that a test can put a wrapper such as the env program before the
    // binary. The output goes to output.txt in the working folder, which failing checks print.
    pid_t StartInstrument(const std::vector<std::string>& command = {KORDAVO_BIN}) {
        return e2e::Start(e2e::InPrivateMixsys(mixsys, work.path(), command), env, work / "output.txt");
    }

    // The log's messages without count and time stamp.
    std::vector<std::string> LogMessages() const { return testsupport::LogMessages(work / "data" / "kordavo.log"); }

    std::string Status() const { return testsupport::ReadFile(work / "status.ini"); }

    // The simulator plays batch.scn, a batch of consistency 30, to its end;
    // its three results reach the plant (PLAYED: what it printed).
    void PlayBatch(const fs::path& played) {
        auto plant = e2e::WaitExit(e2e::Start({PLANTSIM_BIN, "run", (work / "batch.scn").string()}, env, played), 30s);
        ASSERT_EQ(plant, std::optional<int>(0));
        const std::string printed = testsupport::ReadFile(played);
        // The text looked for stops at the slash, because what follows is a time that may vary:
        // for T1 it is: result W_Consistency_T1 = "30°/. The bytes C2 B0 are the degree sign in
        // UTF-8.
        for (const char* result : {"W_Consistency_T1", "W_Consistency_T2", "W_Consistency_T3"}) {
            EXPECT_NE(printed.find(std::string("result ") + result + " = \"30\xC2\xB0/"), std::string::npos)
                << result << "\n"
                << printed;
        }
    }

    // The plant's store made and the instrument started with CONFIG; back
    // once the instrument reports that it runs.
    pid_t StartRunning(const std::string& config) {
        // Configuration and store must both be there before the start, as start-up ends early
        // without either. The checks here are EXPECTs because ASSERT needs a function returning
        // void; a caller therefore goes on after a failure and still gets the process id.
        WriteConfig(config);
        EXPECT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
        const pid_t instrument = StartInstrument();
        // The whole text is compared, so a status file that is absent or half written just leads
        // to another poll.
        EXPECT_TRUE(WaitFor([&] { return Status() == "[General]\r\nStatus=2\r\n"; }, 20s))
            << testsupport::ReadFile(work / "output.txt");
        return instrument;
    }

    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
        return e2e::WaitFor(condition, timeout);
    }

    testsupport::TempDir work;
    testsupport::TempDir root;
    // Initialised from root, so root has to stay declared before it.
    fs::path mixsys = root.path() / "mixsys";
    std::map<std::string, std::string> env;
};

// A quit file from before the start must be deleted and not obeyed, while one written during the
// run ends it. The log is then compared line by line, which fixes the order of the shutdown steps.
TEST_F(EndToEnd, RunsUntilTheQuitFileAndShutsDownInOrder) {
    WriteConfig(
        "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
        "[Position]\r\nLeft=120\r\nTop=80\r\n");
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
    testsupport::WriteFile(work / "quit", "left from an earlier run");

    pid_t instrument = StartInstrument();
    ASSERT_TRUE(WaitFor([&] { return Status() == "[General]\r\nStatus=2\r\n"; }, 20s))
        << testsupport::ReadFile(work / "output.txt");
    // The new quit file may be written only after the old one is seen gone. Otherwise it could be
    // deleted as the stale one, and the instrument would run on until the wait for its end gave
    // up.
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(work / "quit"); }, 10s));  // stale one deleted
    std::this_thread::sleep_for(300ms);

    testsupport::WriteFile(work / "quit", "");
    auto exitCode = e2e::WaitExit(instrument, 20s);
    ASSERT_TRUE(exitCode.has_value()) << "the instrument did not end";
    EXPECT_EQ(*exitCode, 0) << testsupport::ReadFile(work / "output.txt");

    // The log is expected to hold resolved paths, so a temporary folder reached through a symbolic
    // link must be resolved here too.
    const std::string kordavoDir = fs::canonical(work.path()).string();
    std::vector<std::string> expected = {
        "------------------",
        "LogFileName " + kordavoDir + "/data/kordavo.log",
        "IniFile  /mixsys/consist/kordavo.ini",
        "StatusFileName " + kordavoDir + "/status.ini",
        "Write status [1]              count (1)",
        "SettingsFileName " + kordavoDir + "/settings.ini",
        "MemShOpen 1",
    };
    expected.insert(expected.end(), testsupport::kIdentLines.begin(), testsupport::kIdentLines.end());
    expected.insert(expected.end(), {
                                        "Write status [2]              count (1)",
                                        "***",
                                        "WARNING: stale quit file found, deleting it...",
                                        "INFO: quit file found, exiting...",
                                        "Destroy",
                                        "Write status [3]              count (1)",
                                        "finalization",
                                        "MemShClose 1",
                                        "Write status [4]              count (1)",
                                    });
    EXPECT_EQ(LogMessages(), expected);
    // Read raw this time, with the prefix that LogMessages strips. Apart from the dashed line,
    // each must begin with "0 - ".
    for (const std::string& line : testsupport::ReadLines(work / "data" / "kordavo.log")) {
        if (line != expected.front()) {
            EXPECT_EQ(line.substr(0, 4), "0 - ") << line;
        }
    }
    EXPECT_EQ(Status(), "[General]\r\nStatus=4\r\n");
    EXPECT_FALSE(fs::exists(work / "quit"));
    EXPECT_FALSE(fs::exists(work / "data" / "kordavo.wrk"));
    // Only the head of the file is compared, since a run writes its window position back into
    // [Position].
    const std::string config = testsupport::ReadFile(mixsys / "consist" / "kordavo.ini");
    EXPECT_NE(config.find("[General]\r\nStatusFilePath=status.ini\r\n"), std::string::npos);
}

// Each row lacks one thing that start-up needs: the configuration, the settings path, the store,
// or a store closed to others. Without StatusFilePath there is nowhere to write a status; the
// other three rows stop at status 1.
TEST_F(EndToEnd, EarlyEndsLeaveNoWindowAndExitZero) {
    struct Case {
        const char* name;
        const char* config;  // nullptr: none
        int storeMode;       // 0: no store
        const char* lastLine;
        const char* status;  // nullptr: none written
    };
    const Case cases[] = {
        {"no configuration", nullptr, 0660, "# Not found StatusFilePath in [General]", nullptr},
        {"no settings path", "[General]\r\nStatusFilePath=status.ini\r\n", 0660,
         "# Not found SettingsFilePath in [General]", "[General]\r\nStatus=1\r\n"},
        {"no plant store", "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=s.ini\r\n", 0,
         "# Error MemShOpen -1", "[General]\r\nStatus=1\r\n"},
        {"a store others may write", "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=s.ini\r\n", 0666,
         "# Error MemShOpen -4", "[General]\r\nStatus=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one working folder, so configuration, status and output of the row before
        // are removed. A leftover status.ini with Status=1 would otherwise satisfy the next row by
        // itself.
        fs::remove(mixsys / "consist" / "kordavo.ini");
        fs::remove(work / "status.ini");
        if (c.config) WriteConfig(c.config);
        // The exit code is ignored, as there is no store to remove before the first row.
        e2e::Run({PLANTSIM_BIN, "remove"}, env);
        if (c.storeMode) {
            ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
            // The mode is set on the finished file, so the umask has no say in it. The store name
            // begins with a slash and can be appended to /dev/shm as it is.
            fs::permissions("/dev/shm" + env["MEMSH_STORE"], static_cast<fs::perms>(c.storeMode));
        }

        fs::remove(work / "output.txt");
        auto exitCode = e2e::WaitExit(StartInstrument(), 20s);
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_EQ(*exitCode, 0);
        EXPECT_EQ(LogMessages().back(), c.lastLine);
        // One line for whoever started it by hand and sees no log.
        EXPECT_EQ(testsupport::ReadFile(work / "output.txt"), "kordavo: start-up ended early; the event log " +
                                                                  fs::canonical(work.path()).string() +
                                                                  "/data/kordavo.log says why\n");
        EXPECT_EQ(fs::exists(work / "status.ini"), c.status != nullptr);
        if (c.status) {
            EXPECT_EQ(Status(), c.status);
        }
        EXPECT_FALSE(fs::exists(work / "data" / "kordavo.wrk"));
    }
}

// What a run leaves when it ended the orderly way after the line FIRST.
std::vector<std::string> OrderlyEnd(const std::string& first) {
    // Six lines, the number the caller passes to Tail; the two must change together.
    return {first,          "Destroy",      "Write status [3]              count (1)",
            "finalization", "MemShClose 1", "Write status [4]              count (1)"};
}

// The minimum keeps the range inside the list: with 4 lines and n = 6 all 4 come back, and the
// caller's comparison fails instead of reading before the beginning.
std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t n) {
    return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

// Three signals sent to a running instrument, and SIGTERM once more during start-up, must all end
// like the quit file does. One store serves all rows, so each run must also be able to open the
// store that the run before has closed.
TEST_F(EndToEnd, StopSignalsTakeTheOrderlyWay) {
    const std::string config = "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n";
    struct Case {
        int number;
        const char* name;
        bool duringStartUp;  // sent while stage 1 runs, before the window exists
    };
    const Case cases[] = {
        {SIGTERM, "SIGTERM", false},
        {SIGINT, "SIGINT", false},
        {SIGHUP, "SIGHUP", false},
        {SIGTERM, "SIGTERM", true},
    };
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.duringStartUp ? " during start-up" : ""));
        // Written anew for each row because the run adds a [Position] section, and the check at
        // the end compares the whole file.
        WriteConfig(config);
        fs::remove(work / "status.ini");

        const pid_t instrument = StartInstrument();
        if (c.duringStartUp) {
            // Status 1 stands for at least the 100 ms of its write and the one of status 2.
            ASSERT_TRUE(WaitFor([&] { return Status() == "[General]\r\nStatus=1\r\n"; }, 20s));
        } else {
            ASSERT_TRUE(WaitFor([&] { return Status() == "[General]\r\nStatus=2\r\n"; }, 20s));
            std::this_thread::sleep_for(500ms);  // the window up
        }
        kill(instrument, c.number);
        const auto exitCode = e2e::WaitExit(instrument, 20s);
        ASSERT_TRUE(exitCode.has_value()) << "the instrument did not end";
        EXPECT_EQ(*exitCode, 0) << testsupport::ReadFile(work / "output.txt");

        const std::vector<std::string> log = LogMessages();
        EXPECT_EQ(Tail(log, 6), OrderlyEnd(std::string("INFO: signal ") + c.name + " received, exiting..."));
        // This matters for the start-up row: the line "***" comes after status 2, so a signal sent
        // at status 1 does not cut start-up short but is acted on once it is through.
        EXPECT_NE(std::find(log.begin(), log.end(), "***"), log.end());
        EXPECT_EQ(Status(), "[General]\r\nStatus=4\r\n");
        // The configuration names no position, so 100 and 100 are what the instrument writes by
        // itself. The text before the new section must be unchanged to the byte.
        EXPECT_EQ(testsupport::ReadFile(mixsys / "consist" / "kordavo.ini"),
                  config + "\r\n[Position]\r\nLeft=100\r\nTop=100\r\n");
    }
}

TEST_F(EndToEnd, NoDisplayEndsThroughTheFinalStageWithAnErrorCode) {
    WriteConfig("[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n");
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
    // Replaces the offscreen platform from SetUp, which needs no display and would let the start
    // succeed.
    env["QT_QPA_PLATFORM"] = "xcb";
    struct Case {
        std::vector<std::string> command;
        // Begins with the 22 characters "# Cannot open display ", which the check of output.txt
        // skips with c.line + 22, leaving ":bogus" for the second row. A change of that wording
        // changes the 22 too.
        const char* line;
    };
    // The env program alters DISPLAY for the instrument alone; its -u takes the variable out of
    // the inherited environment.
    const Case cases[] = {
        {{"env", "-u", "DISPLAY", KORDAVO_BIN}, "# Cannot open display (DISPLAY not set)"},
        {{"env", "DISPLAY=:bogus", KORDAVO_BIN}, "# Cannot open display :bogus"},
        {{"env", "DISPLAY=:4999", KORDAVO_BIN}, "# Cannot open display :4999"},  // no server there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row ends at Status=4, so a file left by the row before would pass the check below
        // unearned.
        fs::remove(work / "status.ini");
        fs::remove(work / "output.txt");
        const auto exitCode = e2e::WaitExit(StartInstrument(c.command), 20s);
        ASSERT_TRUE(exitCode.has_value()) << "the instrument did not end";
        EXPECT_EQ(*exitCode, 1) << testsupport::ReadFile(work / "output.txt");
        // Unlike the end by signal or quit file, this one has neither "Destroy" nor status 3: it
        // goes from "***" by way of the error to the finalization, which still closes the store
        // and writes status 4.
        const std::vector<std::string> expected = {
            "Write status [2]              count (1)", "***", c.line, "finalization", "MemShClose 1",
            "Write status [4]              count (1)"};
        EXPECT_EQ(Tail(LogMessages(), 6), expected);
        EXPECT_EQ(Status(), "[General]\r\nStatus=4\r\n");
        // One line for whoever started it by hand and sees no log.
        EXPECT_NE(testsupport::ReadFile(work / "output.txt")
                      .find(std::string("kordavo: cannot open display ") + (c.line + 22) + "; the event log is " +
                            fs::canonical(work.path()).string() + "/data/kordavo.log\n"),
                  std::string::npos);
    }
}

TEST_F(EndToEnd, ABatchAfterAPlantRestartDeliversItsResultsToTheNewStore) {
    const pid_t instrument = StartRunning(
        "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
        "[S_Consistency]\r\nTimeControl1=1\r\nTimeControl2=2\r\n");

    // The plant goes away for a while; the instrument says so in its log,
    // once: the repeats are summed up once a minute.
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "remove"}, env), 0);
    // The batch code is the variable whose failed reading shows the loss of the store.
    const std::string absent = "# Error MemShReadVar (6) W_Consistency_Degree";
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto messages = LogMessages();
            return std::count(messages.begin(), messages.end(), absent) == 1;
        },
        10s));

    // It comes back with a new store and plays a batch.
    testsupport::WriteFile(work / "batch.scn",
                           "0    set  GI_Mixer1_on 1\n"
                           "0    set  G_Mixer1_Consistency_Display 30\n"
                           "1    set  W_Consistency_Degree 2\n"
                           "5    set  W_Consistency_Degree 128\n"
                           "6    set  W_Consistency_Degree 0\n"
                           "7    end\n");
    // The batch lasts from code 2 at 1 s to code 128 at 5 s. These 4 s leave room for both control
    // times, 1 s and 2 s, before the discharge.
    PlayBatch(work / "played.txt");

    testsupport::WriteFile(work / "quit", "");
    auto exitCode = e2e::WaitExit(instrument, 20s);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(LogMessages().back(), "Write status [4]              count (1)");
}

// One instrument per working folder: a second start ends with its own exit
// code and leaves the first one's files alone but for one line in its log;
// a first one that was killed leaves no lock behind.
TEST_F(EndToEnd, ASecondInstrumentInTheSameFolderEndsAndTouchesNothing) {
    WriteConfig("[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n");
    ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
    const pid_t first = StartInstrument();
    // SIGKILL cannot be caught, so the first instrument gets no chance to tidy up. The wait makes
    // sure that it is gone before a third one starts.
    const auto killFirst = [&] {
        kill(first, SIGKILL);
        return e2e::WaitExit(first, 20s).has_value();
    };
    // The test for an empty log comes first because back() on an empty list is undefined. "***" is
    // awaited rather than status 2, as it is logged later and the log must be at rest before it is
    // copied.
    if (!WaitFor([&] { return !LogMessages().empty() && LogMessages().back() == "***"; }, 20s)) {
        killFirst();
        FAIL() << testsupport::ReadFile(work / "output.txt");
    }
    std::this_thread::sleep_for(300ms);  // the window up
    const auto logBefore = testsupport::ReadLines(work / "data" / "kordavo.log");

    const fs::path second = work / "second.txt";
    // Started without StartInstrument so that its output has a file of its own and leaves the
    // first one's output.txt alone.
    const auto exitCode =
        e2e::WaitExit(e2e::Start(e2e::InPrivateMixsys(mixsys, work.path(), {KORDAVO_BIN}), env, second), 20s);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 3);
    const std::string folder = fs::canonical(work.path()).string();
    EXPECT_EQ(testsupport::ReadFile(second), "kordavo: another instrument runs in " + folder + "; this start ends\n");
    auto log = testsupport::ReadLines(work / "data" / "kordavo.log");
    // An ASSERT, because the comparison below reads as many lines of the new log as the old one
    // had and would run past the end of a shorter one.
    ASSERT_EQ(log.size(), logBefore.size() + 1);
    EXPECT_TRUE(std::equal(logBefore.begin(), logBefore.end(), log.begin()));
    EXPECT_EQ(LogMessages().back(), "# Another instrument started in " + folder + " and ended: this one runs here");
    EXPECT_EQ(Status(), "[General]\r\nStatus=2\r\n");
    // A second start that had begun a log of its own would have moved the running one's aside to
    // this name.
    EXPECT_FALSE(fs::exists(work / "data" / "kordavo.log.1"));

    ASSERT_TRUE(killFirst());
    const pid_t third = StartInstrument();
    EXPECT_TRUE(WaitFor([&] { return !LogMessages().empty() && LogMessages().back() == "***"; }, 20s));
    std::this_thread::sleep_for(300ms);
    testsupport::WriteFile(work / "quit", "");
    EXPECT_EQ(e2e::WaitExit(third, 20s), std::optional<int>(0));
    EXPECT_EQ(Status(), "[General]\r\nStatus=4\r\n");
    // The killed run's log is kept beside the new one.
    EXPECT_EQ(testsupport::ReadLines(work / "data" / "kordavo.log.1").size(), log.size());
}

// Whatever happens to the data folder, the supervisor learns of the stop.
TEST_F(EndToEnd, TheStatusArrivesWithTheDataFolderGone) {
    const pid_t instrument = StartRunning("[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n");
    std::this_thread::sleep_for(500ms);  // the window up
    // status.ini lies beside the data folder, not in it, so the last status still has a place to
    // go.
    fs::remove_all(work / "data");
    testsupport::WriteFile(work / "quit", "");
    EXPECT_EQ(e2e::WaitExit(instrument, 20s), std::optional<int>(0));
    EXPECT_EQ(Status(), "[General]\r\nStatus=4\r\n");
}

// The store's file is deleted directly instead of through the simulator's "remove", first between
// batches and then after a simulator killed in mid-batch. Both times the instrument must let go of
// the old store, find the new one and deliver a complete batch there.
TEST_F(EndToEnd, BatchesAfterTheStoreWasUnlinkedPlainlyDeliverTheirResultsToTheNewStore) {
    const pid_t instrument = StartRunning(
        "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
        "[S_Consistency]\r\nTimeControl1=1\r\nTimeControl2=2\r\n");

    // A batch of a plant that has just made its store: the batch code stays 0
    // long enough for the instrument to find the new store first.
    testsupport::WriteFile(work / "batch.scn",
                           "0    set  GI_Mixer1_on 1\n"
                           "0    set  G_Mixer1_Consistency_Display 30\n"
                           "4    set  W_Consistency_Degree 2\n"
                           "8    set  W_Consistency_Degree 128\n"
                           "9    set  W_Consistency_Degree 0\n"
                           "10   end\n");
    // One that the plant does not live to finish.
    testsupport::WriteFile(work / "cut.scn",
                           "0    set  GI_Mixer1_on 1\n"
                           "0    set  G_Mixer1_Consistency_Display 20\n"
                           "0.5  set  W_Consistency_Degree 3\n"
                           "60   end\n");
    const fs::path store = "/dev/shm" + env["MEMSH_STORE"];
    // Counts failures with code 6 from whichever MemSh call met them, for example "# Error
    // MemShReadVar (6) W_Consistency_Degree", since it is not fixed which call notices first.
    auto noStoreLines = [&] {
        const auto messages = LogMessages();
        return std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
            return m.starts_with("# Error MemSh") && m.find(" (6) ") != std::string::npos;
        });
    };
    for (bool duringBatch : {false, true}) {
        SCOPED_TRACE(duringBatch ? "during a batch" : "between batches");
        if (duringBatch) {
            // The plant crashes half-way through a batch.
            const fs::path cut = work / "cut.txt";
            // The kill waits for a printed T1 line, which shows that the batch has begun. The
            // scenario runs to 60 s, so the simulator is still playing it when the signal comes.
            const pid_t plant = e2e::Start({PLANTSIM_BIN, "run", (work / "cut.scn").string()}, env, cut);
            EXPECT_TRUE(WaitFor(
                [&] { return testsupport::ReadFile(cut).find("result W_Consistency_T1 = \"") != std::string::npos; },
                20s))
                << testsupport::ReadFile(cut);
            kill(plant, SIGKILL);
            e2e::WaitExit(plant, 5s);
        }
        // Taken before the file is deleted: the log keeps growing over both passes, and only lines
        // added from here on may count for this one.
        const auto before = noStoreLines();
        // The name goes without the plant's mark; the plant makes its store again.
        ASSERT_TRUE(fs::remove(store));
        // Code 0 lasts until 4 s, against 1 s in the restart test, and the batch from 4 s to 8 s
        // again covers the control times of 1 s and 2 s.
        PlayBatch(work / (duringBatch ? "after-cut.txt" : "after-rm.txt"));
        EXPECT_GT(noStoreLines(), before);  // the moment the instrument let the old store go
    }

    testsupport::WriteFile(work / "quit", "");
    auto exitCode = e2e::WaitExit(instrument, 20s);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0);
    // The closing status as the last line shows that the same instrument, having lost its store
    // twice, still went through its final stage.
    EXPECT_EQ(LogMessages().back(), "Write status [4]              count (1)");
}

}  // namespace
