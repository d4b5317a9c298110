// [Publish] as the configuration gives it, and the consistency's pace.
#include "kordavo_u/kordavo_u.h"
#include "publish/publisher.h"
#include "publish/settings.h"
#include "subscriber.h"
#include "tests/support/broker.h"
#include "tests/support/support.h"
#include "toolkit/core/inifile.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <tuple>

using namespace publish;
using namespace std::string_literals;

namespace {

// Each test writes an ini file and secrets into its own temporary directory, reads the settings
// back through the real ini reader, and checks both the result and the lines left in the log. An
// empty optional stands for publishing being off.
class PublishSettings : public ::testing::Test {
protected:
    // The declaration order matters: work is built from dir's path, and since members are
    // destroyed in reverse, the directory outlives it.
    testsupport::TempDir dir;
    testsupport::WorkingDir work{dir.path()};
    void SetUp() override {
        // The log name is a global, so it is pointed into the temporary directory before anything
        // is read. Writing an empty file makes sure there is a log to read even when a case logs
        // nothing.
        kordavo_u::LOGFILENAME = (dir / "kordavo.log").string();
        testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
    }
    // Rewrites the whole ini on each call, so no key carries over from an earlier call in the same
    // test. The last two arguments feed the defaults: without a ClientId the two are joined as
    // plantpc:/opt/mixer, and the first one also goes into the default topic prefix.
    std::optional<TPublishSettings> Read(const std::string& section) {
        testsupport::WriteFile(dir / "kordavo.ini", "[Publish]\r\n" + section);
        return ReadPublishSettings(toolkit::TIniFile(dir / "kordavo.ini"), "plantpc", "/opt/mixer");
    }
};

TEST_F(PublishSettings, DefaultsAndWhatIsGiven) {
    // A missing Broker and an empty one mean the same: no publishing.
    EXPECT_EQ(Read(""), std::nullopt);
    EXPECT_EQ(Read("Broker=\r\n"), std::nullopt);
    const auto plain = Read("Broker=broker.plant\r\n");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->host, "broker.plant");
    EXPECT_EQ(plain->port, 1883);
    EXPECT_EQ(plain->clientId, "plantpc:/opt/mixer");
    EXPECT_EQ(plain->topicPrefix, "kordavo/plantpc/mixer1");
    EXPECT_EQ(plain->caFile, "");

    // The line end must be dropped from the password while the space inside it stays.
    testsupport::WriteFile(dir / "secret", "p@ss word\r\n");
    // Both file names are relative and belong to the ini's directory. ca.crt is never created
    // here, so reading the settings has to work without opening it.
    const auto full = Read(
        "Broker=10.0.0.5:8883\r\nClientId=mixer-1\r\nTopicPrefix=site/a/m1\r\nUsername=kordavo\r\n"
        "PasswordFile=secret\r\nCAFile=ca.crt\r\n");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->host, "10.0.0.5");
    EXPECT_EQ(full->port, 8883);
    EXPECT_EQ(full->clientId, "mixer-1");
    EXPECT_EQ(full->topicPrefix, "site/a/m1");
    EXPECT_EQ(full->username, "kordavo");
    EXPECT_EQ(full->password, "p@ss word");
    EXPECT_EQ(full->caFile, dir / "ca.crt");
    // With a CA and no port: TLS's own.
    EXPECT_EQ(Read("Broker=broker.plant\r\nCAFile=ca.crt\r\n")->port, 8883);
    // The password is never logged.
    EXPECT_EQ(testsupport::ReadFile(kordavo_u::LOGFILENAME).find("p@ss"), std::string::npos);
}

TEST_F(PublishSettings, WhatCannotBeUsedIsOneLineAndPublishingOff) {
    // Each pair holds the keys below [Publish] and the exact log line they must give. The long
    // values are built to size: a 65536-byte Username is one byte over the limit. The prefix
    // limit, 65523, is 12 below 65535, which is the length of "/consistency". The NUL case needs
    // the s suffix, as a plain literal would end at the NUL and the case would test a harmless
    // prefix.
    const std::pair<std::string, std::string> cases[] = {
        {"Broker=broker.plant:8883\r\n", "# [Publish] Broker port 8883 needs CAFile (TLS): publishing off"},
        {"Broker=broker.plant:http\r\n",
         "# [Publish] Broker=broker.plant:http is not host or host:port: publishing off"},
        {"Broker=:1883\r\n", "# [Publish] Broker=:1883 is not host or host:port: publishing off"},
        {"Broker=b\r\nPasswordFile=none\r\n",
         "# [Publish] PasswordFile " + (dir / "none").string() + " cannot be read: publishing off"},
        {"Broker=b:70000\r\n", "# [Publish] Broker port 70000 is not between 1 and 65535: publishing off"},
        // Topics MQTT cannot publish to.
        {"Broker=b\r\nTopicPrefix=site/+/m1\r\n",
         "# [Publish] TopicPrefix site/+/m1 holds + or #, which MQTT keeps for subscriptions: publishing off"},
        {"Broker=b\r\nTopicPrefix=site/#\r\n",
         "# [Publish] TopicPrefix site/# holds + or #, which MQTT keeps for subscriptions: publishing off"},
        {"Broker=b\r\nTopicPrefix=site//m1\r\n", "# [Publish] TopicPrefix site//m1 has an empty level: publishing off"},
        {"Broker=b\r\nTopicPrefix=/site/m1\r\n", "# [Publish] TopicPrefix /site/m1 has an empty level: publishing off"},
        {"Broker=b\r\nTopicPrefix=site/m1/\r\n", "# [Publish] TopicPrefix site/m1/ has an empty level: publishing off"},
        {"Broker=b\r\nTopicPrefix=$SYS/m1\r\n",
         "# [Publish] TopicPrefix $SYS/m1 begins with $, which marks the broker's own topics: publishing off"},
        {"Broker=b\r\nTopicPrefix=site/\xE9t\xE9\r\n", "# [Publish] TopicPrefix is not UTF-8 text: publishing off"},
        {"Broker=b\r\nTopicPrefix=site/a\0b\r\n"s, "# [Publish] TopicPrefix holds a NUL character: publishing off"},
        {"Broker=b\r\nTopicPrefix=" + std::string(65600, 't') + "\r\n",
         "# [Publish] TopicPrefix is 65600 bytes long, MQTT takes at most 65523: publishing off"},
        // A client id MQTT cannot carry.
        {"Broker=b\r\nClientId=" + std::string(70000, 'c') + "\r\n",
         "# [Publish] ClientId is 70000 bytes long, MQTT takes at most 65535: publishing off"},
        {"Broker=b\r\nClientId=mixer\xFF\r\n", "# [Publish] ClientId is not UTF-8 text: publishing off"},
        {"Broker=b\r\nUsername=" + std::string(65536, 'u') + "\r\n",
         "# [Publish] Username is 65536 bytes long, MQTT takes at most 65535: publishing off"},
    };
    for (const auto& [section, line] : cases) {
        SCOPED_TRACE(section);
        // Emptied for each case, because the whole log is compared below: a second line, or one
        // left from the case before, would fail it.
        testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
        EXPECT_EQ(Read(section), std::nullopt);
        EXPECT_EQ(testsupport::LogMessages(kordavo_u::LOGFILENAME), std::vector<std::string>{line});
    }
}

// A password file others may read is still used, and said once.
TEST_F(PublishSettings, APasswordFileOthersMayReadIsOneWarning) {
    // Modes 0600 and 0644 with the log each must leave: nothing for the first, a single warning
    // for the second.
    const std::pair<std::filesystem::perms, std::vector<std::string>> cases[] = {
        {std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, {}},
        {std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
             std::filesystem::perms::others_read,
         {"WARNING: [Publish] PasswordFile " + (dir / "secret").string() +
          " can be read by others than its owner (mode 0644); it is used all the same: give it mode 0600"}},
    };
    for (const auto& [mode, log] : cases) {
        testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
        testsupport::WriteFile(dir / "secret", "pw\n");
        // Set after the write, which needs the file to exist, and before the read, which looks at
        // the mode.
        std::filesystem::permissions(dir / "secret", mode);
        const auto settings = Read("Broker=b\r\nPasswordFile=secret\r\n");
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->password, "pw");
        EXPECT_EQ(testsupport::LogMessages(kordavo_u::LOGFILENAME), log);
    }
}

// Unlike a bad broker or topic, a bad MemoryQueue does not turn publishing off: it falls back to
// 1000 with a warning. A missing key gives the same 1000 silently.
TEST_F(PublishSettings, TheMemoryQueueWithTheArchiveOff) {
    const std::tuple<std::string, size_t, std::vector<std::string>> cases[] = {
        {"", 1000, {}},
        {"MemoryQueue=25\r\n", 25, {}},
        {"MemoryQueue=0\r\n", 1000, {"WARNING: [Publish] MemoryQueue 0 is below 1, publishing uses 1000"}},
        {"MemoryQueue=abc\r\n",
         1000,
         {"WARNING: [Publish] MemoryQueue=abc is not a whole number from 1 to 2147483647, publishing uses 1000"}},
    };
    for (const auto& [line, queue, log] : cases) {
        SCOPED_TRACE(line);
        testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
        const auto settings = Read("Broker=broker.plant\r\n" + line);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->memoryQueue, queue);
        EXPECT_EQ(testsupport::LogMessages(kordavo_u::LOGFILENAME), log);
    }
}

// A publisher (client "c", topics below "m") on the fake tick counter,
// connected to a broker of its own, and a subscriber beside it.
class Consistency : public ::testing::Test {
protected:
    // Ticks handed over before the connection stands could be lost or delayed, so no test body
    // starts until it does; a failed assertion here skips the body.
    void SetUp() override {
        ASSERT_TRUE(publishtest::WaitUntil([&] { return publisher.Connected(); }));
    }

    // Order matters here too: the fake counter is installed before the publisher exists, and the
    // broker comes before the two clients that need its port. Destruction runs backwards, so the
    // publisher goes first and the broker outlives both clients.
    testsupport::FakeOs os;
    toolkit::ScopedOs scoped{os};
    testsupport::Broker broker;
    publishtest::TSubscriber subscriber{"127.0.0.1", broker.port(), "m"};
    // The clock always returns the same instant, which lets a test compare the time in a message
    // exactly.
    TPublisher publisher{TPublishSettings{"127.0.0.1", broker.port(), "c", "m", "", "", ""}, "", {}, [] {
                             return int64_t{1'797'379'200'000};
                         }};
};

TEST_F(Consistency, OnceASecondWhileTheMixerRunsAndOnceWhenItStops) {
    // (tick, mixer, displayed): displayed tells which tick was published.
    const std::tuple<uint32_t, bool, int> ticks[] = {
        {0, false, 1},   {100, true, 2},   {600, true, 3},   {1099, true, 4},   {1100, true, 5},  {1700, true, 6},
        {2100, true, 7}, {2200, false, 8}, {2300, false, 9}, {5000, false, 10}, {5100, true, 11}, {5200, true, 12}};
    std::vector<int> published;
    for (const auto& [tick, mixer, displayed] : ticks) {
        os.tick = tick;
        publisher.Ticked(0, 0, mixer, 41.5, displayed);
        // Each sent before the next tick, so none is hidden by a newer one.
        ASSERT_TRUE(publishtest::WaitUntil([&] {
            // Also true when nothing new has come, so this wait alone proves little; it only rules
            // out two messages for one tick.
            const size_t arrived = subscriber.On("consistency").size();
            return arrived == published.size() || arrived == published.size() + 1;
        }));
        // Real time, as the fake counter does not move the network: a message that is due gets
        // this long to arrive before the tick counts as unpublished.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const auto arrived = subscriber.On("consistency");
        if (arrived.size() > published.size()) {
            // The match points into the string it searched, so arrived has to stay alive until the
            // number is taken out.
            std::smatch m;
            ASSERT_TRUE(std::regex_search(arrived.back(), m, std::regex(R"re("displayed":(\d+))re")));
            published.push_back(std::stoi(m[1]));
        }
    }
    // 2 goes out as the mixer starts at tick 100; 600 and 1099 are under a second later, 1100 is
    // exactly one, hence 5, and 2100 gives 7. The stop at 2200 sends 8 without waiting for the
    // second, and the later idle ticks send nothing. The restart at 5100 sends 11, and 5200 is too
    // soon again.
    EXPECT_EQ(published, (std::vector<int>{2, 5, 7, 8, 11}));
    EXPECT_EQ(subscriber.On("consistency")[0], R"({"schema":1,"client":"c","displayed":2,"plant":41.5,"time":")" +
                                                   archive::IsoText(archive::LocalWallTime(1'797'379'200'000)) + "\"}");
}

TEST_F(Consistency, OneDueAsTheThreadLooksOnItsOwnStillGoesPromptly) {
    // A second of a batch apart, as in a run: the tick hands each over
    // while the thread is about to look for it, and none waits for a later
    // wake (the thread's next turn would be seconds away).
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < 4; ++n) {
        // Counted from the common start, so delays in one turn do not add up over the next.
        std::this_thread::sleep_until(start + std::chrono::seconds(n));
        // Each arrived before the next is handed over.
        EXPECT_EQ(subscriber.On("consistency").size(), size_t(n));
        // The fake counter moves a full second each turn, in step with real time, so each tick is
        // due: 0, 1000 and 2000 with the mixer running, 3000 as it stops.
        os.tick = uint32_t(n) * 1000;
        publisher.Ticked(0, 0, n < 3, 41.5, n);  // the last: the mixer stopped
    }
    // Gives the fourth message the same second to arrive as the others had.
    std::this_thread::sleep_until(start + std::chrono::seconds(4));
    EXPECT_EQ(subscriber.On("consistency").size(), 4u);
}

}  // namespace
