// kordavo-collect's link to the broker as its log and its exit show it: a
// filter that is no filter, a subscription the broker refuses, the
// reconnects while the database is away, a broker name of two addresses.
#include "tests/collect/fixture.h"

#include "tests/e2e/process.h"

#include <algorithm>
#include <sstream>

#include <unistd.h>

namespace collecttests {
namespace {

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
}

TEST(CollectUsage, AFilterThatIsNoMqttFilterIsBadUsage) {
    testsupport::TempDir dir;
    int run = 0;
    const std::string levels = "'+' and '#' stand alone in their level, '#' only as the last";
    for (const auto& [filter, why] :
         std::vector<std::pair<std::string, std::string>>{{"a/#/b", levels},
                                                          {"a+", levels},
                                                          {"", "a filter has at least one character"},
                                                          {"kordavo/+/+/batch#", levels},
                                                          {"#/result", levels},
                                                          {"kordavo/\xff/batch", "not UTF-8"}}) {
        SCOPED_TRACE(filter);
        const auto out = dir / ("out" + std::to_string(++run));
        const pid_t pid =
            e2e::Start({KORDAVO_COLLECT_BIN, "--filter", "kordavo/+/+/batch", "--filter", filter}, {}, out);
        EXPECT_EQ(e2e::WaitExit(pid, std::chrono::seconds(30)), 2);
        const std::string said = testsupport::ReadFile(out);
        EXPECT_EQ(said, "kordavo-collect: malformed --filter '" + filter + "': " + why + "\n");
    }
}

TEST_F(CollectTest, ASubscriptionTheBrokerRefusesEndsTheCollectorWithOneLine) {
    testsupport::Broker guarded({.subscribeOnly = "kordavo/#"});
    StartCollector({"--broker", guarded.Address(), "--filter", "kordavo/+/+/batch", "--filter", "plant/#"}, "refused");
    EXPECT_EQ(AwaitCollectorExit(), 3) << CollectorLog();
    const std::string log = CollectorLog();
    EXPECT_EQ(LinesWith(log, "refused"),
              std::vector<std::string>{
                  "kordavo-collect: the broker refused the subscription to plant/# (code 128); the collector ends"})
        << log;
}

TEST_F(CollectTest, ReconnectsWhileTheDatabaseIsAwayAreSummedUp) {
    StartCollector();
    postgres_.Stop();
    ASSERT_TRUE(Publish({BatchMessage("m", MakeRecord(1))}));
    // Each delivery fails, the collector cuts the link and connects again.
    ASSERT_TRUE(e2e::WaitFor([&] { return LinesWith(broker_.Log(), " as collect-test ").size() >= 4; },
                             std::chrono::seconds(60)));
    postgres_.Start();
    ASSERT_EQ(AwaitBatches(1).size(), 1u) << CollectorLog();

    const std::string log = CollectorLog();
    const auto connected = LinesWith(log, "connected to ");
    ASSERT_EQ(connected.size(), 2u) << log;
    EXPECT_TRUE(connected[1].starts_with(connected[0] + " repeated ")) << log;
    EXPECT_TRUE(connected[1].ends_with(" times")) << log;
    EXPECT_GE(std::stoi(connected[1].substr(connected[0].size() + 10)), 3) << log;
    EXPECT_EQ(LinesWith(log, "subscribed to").size(), 1u) << log;
    EXPECT_EQ(LinesWith(log, "lost the database").size(), 1u) << log;
    const auto back = LinesWith(log, "the database is back");
    ASSERT_EQ(back.size(), 1u) << log;
    EXPECT_GT(log.find(back[0]), log.find(connected[1])) << log;  // summed up before
}

// A broker name that resolves to ::1 first and to 127.0.0.1 after it, as
// "localhost" does on many machines, while the broker listens on IPv4 only
// (the test's broker does): every address is tried before a failure is
// logged, and the failure names what was tried.
TEST_F(CollectTest, EveryAddressOfTheBrokersNameIsTriedBeforeAFailureIsLogged) {
    if (geteuid() != 0) GTEST_SKIP() << "a name of its own in /etc/hosts needs a mount namespace: root";
    testsupport::WriteFile(dir_ / "hosts", "::1 broker-of-two\n127.0.0.1 broker-of-two\n");
    launcher_ = {"unshare",
                 "--mount",
                 "--propagation",
                 "private",
                 "sh",
                 "-c",
                 "mount --bind \"$0\" /etc/hosts && exec \"$@\"",
                 (dir_ / "hosts").string()};
    const std::string port = std::to_string(broker_.port());
    StartCollector({"--broker", "broker-of-two:" + port});
    EXPECT_EQ(LinesWith(CollectorLog(), "no broker"), std::vector<std::string>{}) << CollectorLog();
    KillCollector();

    broker_.Stop();
    StartCollector({"--broker", "broker-of-two:" + port}, "no broker");
    EXPECT_EQ(LinesWith(CollectorLog(), "no broker"),
              std::vector<std::string>{"kordavo-collect: no broker at broker-of-two:" + port +
                                       " yet (tried [::1]:" + port + ", 127.0.0.1:" + port + "): Connection refused"})
        << CollectorLog();
}

}  // namespace
}  // namespace collecttests
