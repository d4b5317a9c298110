// The instrument's command line: answered or refused before any file is
// touched.
#include "tests/e2e/process.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the real executable once per case and compares its exit code, both output streams and the
// files left in its working directory.
TEST(CommandLine, AnswersHelpAndVersionAndRefusesAnythingElseWithoutTouchingAFile) {
    E2E_NEEDS_PRIVATE_MIXSYS();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> inStdout;  // empty: nothing printed
        std::string inStderr;               // empty: nothing printed
    };
    // A valid option does not excuse what follows it: "--help extra" must exit with 2, name
    // 'extra' and print no usage text, since its empty inStdout demands an empty stdout. Qt's own
    // "-platform" is refused like any other.
    const Case cases[] = {
        {{"--help"},
         0,
         {"Usage: kordavo", "/mixsys/consist/kordavo.ini", "[Consist]", "data/kordavo.log.1", "data/batches.db",
          "[Archive]", "KeepDays", "[Publish]", "PasswordFile", "kordavo.lock", "quit", "MEMSH_STORE",
          "QT_SCALE_FACTOR", "Exit codes:"},
         ""},
        {{"-h"}, 0, {"Usage: kordavo"}, ""},
        {{"--version"}, 0, {"kordavo " KORDAVO_VERSION "\n"}, ""},
        {{"--verbose"}, 2, {}, "kordavo: unknown argument '--verbose'"},
        {{"--help", "extra"}, 2, {}, "unknown argument 'extra'"},
        {{"-platform", "offscreen"}, 2, {}, "unknown argument '-platform'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // New directories for each case, so a file left by one cannot show up in the check of the
        // next.
        testsupport::TempDir root;
        testsupport::TempDir work;
        fs::create_directories(root / "mixsys" / "consist");
        // The configuration a start would read: any start shows in data/.
        testsupport::WriteFile(root / "mixsys" / "consist" / "kordavo.ini",
                               "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=s.ini\r\n");
        // The inner shell keeps stdout and stderr apart, where Start would join them in one file.
        // The relative names land in the work directory because InPrivateMixsys changes to it
        // first. The second "sh" is $0, so "$@" begins at the executable.
        std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" >out.txt 2>err.txt", "sh", KORDAVO_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());

        auto exitCode =
            e2e::WaitExit(e2e::Start(e2e::InPrivateMixsys(root / "mixsys", work.path(), argv),
                                     {{"QT_QPA_PLATFORM", "offscreen"}, {"MEMSH_STORE", "/kordavo-cmdline-none"}}),
                          20s);
        // Empty when the 20 s ran out and the process was killed, as when an argument was ignored
        // and the instrument went on running.
        ASSERT_TRUE(exitCode.has_value()) << "kordavo did not end";
        EXPECT_EQ(*exitCode, c.exitCode);

        const std::string out = testsupport::ReadFile(work / "out.txt");
        const std::string err = testsupport::ReadFile(work / "err.txt");
        if (c.inStdout.empty()) {
            EXPECT_EQ(out, "");
        }
        for (const std::string& text : c.inStdout) {
            EXPECT_NE(out.find(text), std::string::npos) << out;
        }
        if (c.inStderr.empty()) {
            EXPECT_EQ(err, "");
        }
        // Finding an empty string succeeds in any text, so for the cases that expect silence the
        // comparison above is the one that counts.
        EXPECT_NE(err.find(c.inStderr), std::string::npos) << err;

        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(work.path())) files.insert(entry.path().filename().string());
        // Both files come from the shell's redirections; any further name, such as data or a
        // status file, means the instrument wrote something.
        EXPECT_EQ(files, (std::set<std::string>{"err.txt", "out.txt"}));
    }
}

}  // namespace
