// kordavo-collect's link to the broker as its log and its exit show it: a
// filter that is no filter, a subscription the broker refuses.
#include "tests/collect/fixture.h"

#include "tests/e2e/process.h"

#include <algorithm>
#include <sstream>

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
    for (const char* filter : {"a/#/b", "a+", "", "kordavo/+/+/batch#", "#/result"}) {
        SCOPED_TRACE(filter);
        const auto out = dir / ("out" + std::to_string(++run));
        const pid_t pid =
            e2e::Start({KORDAVO_COLLECT_BIN, "--filter", "kordavo/+/+/batch", "--filter", filter}, {}, out);
        EXPECT_EQ(e2e::WaitExit(pid, std::chrono::seconds(30)), 2);
        const std::string said = testsupport::ReadFile(out);
        EXPECT_TRUE(said.starts_with("kordavo-collect: malformed --filter '" + std::string(filter) + "': ")) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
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

}  // namespace
}  // namespace collecttests
