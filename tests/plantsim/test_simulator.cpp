// The simulator program, run as the plant's engineer runs it.
#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/plantstore.h"
#include "tests/e2e/process.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using memsh::PlantStore;
using namespace std::chrono_literals;

namespace {

// Starts the real program as a child process and then looks at the shared store from the test's
// own process, so the tests see exit code, output and effect separately.
class Simulator : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the store is removed while name still exists. It
    // also cleans up when an assertion has ended the test early.
    void TearDown() override { PlantStore::Remove(); }

    // Runs the simulator with ARGS, in front of it PREFIX (another user);
    // its exit code (-1 when it did not end by itself) and what it printed.
    int Run(const std::vector<std::string>& args, std::string& printed, std::vector<std::string> prefix = {}) {
        // The prefix comes first on the command line, so a tool such as setpriv starts the
        // simulator in its turn. With no prefix the simulator is started directly.
        prefix.push_back(PLANTSIM_BIN);
        prefix.insert(prefix.end(), args.begin(), args.end());
        const std::filesystem::path output = dir / "output.txt";
        // Output of an earlier run in the same test must not be taken for this one's.
        std::filesystem::remove(output);
        const int code = e2e::WaitExit(e2e::Start(prefix, {}, output), 10s).value_or(-1);
        printed = testsupport::ReadFile(output);
        return code;
    }

    // GI_Mixer1_on in the store, or -1 when there is no store.
    int MixerFlag() {
        auto store = PlantStore::Open();
        uint8_t on = 0;
        // A failed read gives -1 as well, which no byte value can equal, so 0 always means that
        // the flag was really read.
        if (!store || store->Get(store->Ident("GI_Mixer1_on"), &on) != memsh::kOk) return -1;
        return on;
    }

    testsupport::PrivateStoreName name;
    testsupport::TempDir dir;
};

TEST_F(Simulator, ABadScenarioIsRefusedBeforeItsFirstStepTouchesTheStore) {
    struct Case {
        const char* what;
        const char* scenario;
        const char* error;
    };
    // Each scenario begins with a valid step that sets GI_Mixer1_on to 1. If steps were carried
    // out before the whole file had been checked, the flag would show it.
    const Case cases[] = {
        {"a time that never comes", "0 set GI_Mixer1_on 1\nnan set W_Consistency_Degree 2\n", "line 2: "},
        {"a bad value late in the run",
         "0 set GI_Mixer1_on 1\n0.2 set G_Mixer1_Consistency_Display 40\n1 set W_Consistency_Degree 300\n", "line 3: "},
        {"a time going back", "1 set GI_Mixer1_on 1\n0 set W_Consistency_Degree 2\n", "line 2: "},
        {"an unknown variable", "0 set GI_Mixer1_on 1\n0.5 set GI_Mixer2_on 1\n", "line 2: "},
    };
    const std::string file = (dir / "bad.scn").string();
    for (bool storeFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (storeFirst ? ", store made before" : ", no store before"));
            // Each case starts without a store, whatever the one before left.
            PlantStore::Remove();
            std::string printed;
            if (storeFirst) {
                ASSERT_EQ(Run({"create"}, printed), 0) << printed;
            }
            testsupport::WriteFile(file, c.scenario);

            EXPECT_EQ(Run({"run", file}, printed), 2);
            // Only the file name and line number are checked here, not the rest of the message.
            EXPECT_NE(printed.find(file + ": " + c.error), std::string::npos) << printed;
            // With a store made before, the flag keeps the 0 it had after create. Without one, -1
            // shows that the refused run did not make a store either.
            EXPECT_EQ(MixerFlag(), storeFirst ? 0 : -1);
        }
    }
}

TEST_F(Simulator, AStoreItMayNotUseIsNamedWithItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the store to another user";
    // Clearing the groups matters: otherwise the child would keep root's supplementary groups and
    // might get access through them.
    const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    struct Case {
        std::vector<std::string> command;
        uid_t owner;
        const char* says;
    };
    // Both forms of the owner are covered: uid 0 is shown with its user name, while 4242 is
    // expected to have no account on the machine and appears as a bare number.
    const Case cases[] = {
        {{"get", "GI_Mixer1_on"}, 0, "belongs to user root (uid 0) and this user may not open it"},
        {{"set", "GI_Mixer1_on", "1"}, 4242, "belongs to uid 4242 and this user may not open it"},
        {{"create"}, 0, "belongs to user root (uid 0) and this user may not take it over"},
        {{"remove"}, 4242, "belongs to uid 4242 and this user may not remove it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.front());
        PlantStore::Remove();
        std::string printed;
        ASSERT_EQ(Run({"create"}, printed), 0) << printed;
        // The store is made by root, then its owner and group are changed through the shared
        // memory object itself, under the name this test uses.
        const int fd = shm_open(name.name().c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchown(fd, c.owner, c.owner), 0);
        close(fd);

        // The command runs as uid 65534, which is neither of the two owners, so it is refused in
        // each case.
        EXPECT_EQ(Run(c.command, printed, asNobody), 2);
        EXPECT_NE(printed.find("the store " + name.name() + " exists, but it " + c.says +
                               "; run kordavo-plantsim as the instrument's user"),
                  std::string::npos)
            << printed;
        // This read happens in the test's own process, still root, so the change of owner does not
        // keep it out. A 0 shows that neither set, create nor remove had any effect.
        EXPECT_EQ(MixerFlag(), 0);  // the store is still there, untouched
    }
}

}  // namespace
