// The real instrument publishing to a Mosquitto broker of the test's own.
#include "archive/recordjson.h"
#include "archive/store.h"
#include "tests/e2e/process.h"
#include "tests/publish/subscriber.h"
#include "tests/support/broker.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using publishtest::TMessage;
using publishtest::TSubscriber;
using testsupport::Broker;

namespace {

constexpr char kClient[] = "e2e-mixer";
constexpr char kPrefix[] = "kordavo/e2e/mixer1";

constexpr char kNft[] = "/usr/sbin/nft";
constexpr char kIp[] = "/usr/sbin/ip";

// A batch of consistency 30, begun once the needle stands at it: T1 at
// 1 s, T3 at 2 s, T2 at the discharge (a scenario's end follows).
constexpr char kBatch[] =
    "0    set  GI_Mixer1_on 1\n"
    "0    set  G_Mixer1_Consistency_Display 30\n"
    "2    set  W_Consistency_Degree 2\n"
    "5.5  set  W_Consistency_Degree 128\n"
    "6    set  W_Consistency_Degree 0\n";
constexpr char kEnd[] = "6.5  end\n";

class PublishEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        E2E_NEEDS_PRIVATE_MIXSYS();
        fs::create_directories(mixsys / "consist");
        env = {{"MEMSH_STORE", "/kordavo-e2e-publish-" + std::to_string(getpid())}, {"QT_QPA_PLATFORM", "offscreen"}};
    }
    void TearDown() override {
        e2e::EndAll();
        if (!env.empty()) e2e::Run({PLANTSIM_BIN, "remove"}, env);
    }

    // The configuration, with PUBLISH as its [Publish] section (empty: none).
    void Configure(const std::string& publish) {
        testsupport::WriteFile(mixsys / "consist" / "kordavo.ini",
                               "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
                               "[S_Consistency]\r\nTimeControl1=1\r\nTimeControl2=2\r\n" +
                                   (publish.empty() ? "" : "[Publish]\r\n" + publish));
    }
    static std::string PublishTo(const Broker& broker) {
        return "Broker=" + broker.Address() + "\r\nClientId=" + kClient + "\r\nTopicPrefix=" + kPrefix + "\r\n";
    }

    // A plant's store of its own, and the instrument started on it; back
    // once the status file says it runs.
    pid_t StartRunning() {
        if (fs::exists("/dev/shm" + env["MEMSH_STORE"])) e2e::Run({PLANTSIM_BIN, "remove"}, env);
        EXPECT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
        fs::remove(work / "status.ini");
        const pid_t instrument =
            e2e::Start(e2e::InPrivateMixsys(mixsys, work.path(), {KORDAVO_BIN}), env, work / "output.txt");
        EXPECT_TRUE(e2e::WaitFor([&] { return Status() == "[General]\r\nStatus=2\r\n"; }, 20s))
            << testsupport::ReadFile(work / "output.txt");
        return instrument;
    }
    // The instrument ended by its quit file; its exit code, -1 if it did not end.
    int Quit(pid_t instrument) {
        testsupport::WriteFile(work / "quit", "");
        return e2e::WaitExit(instrument, 20s).value_or(-1);
    }

    // The simulator plays SCENARIO to its end; the results the plant got,
    // in order, as it printed them without their times.
    std::vector<std::string> Play(const std::string& scenario) {
        testsupport::WriteFile(work / "plant.scn", scenario);
        const fs::path played = work / "played.txt";
        fs::remove(played);
        EXPECT_EQ(e2e::WaitExit(e2e::Start({PLANTSIM_BIN, "run", (work / "plant.scn").string()}, env, played), 30s),
                  std::optional<int>(0));
        std::vector<std::string> results;
        for (const std::string& line : testsupport::ReadLines(played))
            if (const size_t at = line.find("result "); at != std::string::npos) results.push_back(line.substr(at));
        return results;
    }

    std::string Status() const { return testsupport::ReadFile(work / "status.ini"); }
    std::vector<std::string> LogMessages() const { return testsupport::LogMessages(work / "data" / "kordavo.log"); }
    std::unique_ptr<archive::TStore> Archive() const {
        return archive::TStore::OpenForReading(work / "data" / "batches.db");
    }

    testsupport::TempDir work;
    testsupport::TempDir root;
    fs::path mixsys = root.path() / "mixsys";
    std::map<std::string, std::string> env;
};

// PAYLOAD without the "client" the publisher puts after its "schema"; a
// payload without it stays as it is, and differs.
std::string WithoutClient(const std::string& payload) {
    const size_t after = payload.find(',') + 1;
    const std::string client = std::string("\"client\":\"") + kClient + "\",";
    if (payload.compare(after, client.size(), client) != 0) return payload;
    return payload.substr(0, after) + payload.substr(after + client.size());
}

bool HasStatus(const std::vector<TMessage>& messages, const std::string& payload) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const TMessage& m) { return m.topic == "status" && m.payload == payload; });
}

std::string StageJson(int stage) {
    return std::string("{\"schema\":1,\"client\":\"") + kClient + "\",\"stage\":" + std::to_string(stage) + "}";
}

TEST_F(PublishEndToEnd, EveryResultAndBatchArrivesAsTheArchiveHoldsIt) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    Configure(PublishTo(broker));
    const pid_t instrument = StartRunning();
    // Two batches, the second of another class, order and value.
    const std::vector<std::string> plant = Play(std::string(kBatch) +
                                                "6.1  set  G_Mixer1_Order_Code ORD-2026-0418\n"
                                                "6.1  set  G_Mixer1_Recipe_Code C30/37 \"XC4\"\n"
                                                "6.1  set  G_Mixer1_Consistency_Display 45\n"
                                                "6.5  set  W_Consistency_Degree 3\n"
                                                "10   set  W_Consistency_Degree 128\n"
                                                "10.5 set  W_Consistency_Degree 0\n"
                                                "11   end\n");
    // Each batch's three (a batch's start empties the three first).
    EXPECT_EQ(std::count_if(plant.begin(), plant.end(), [](const std::string& r) { return !r.ends_with("\"\""); }), 6);
    EXPECT_TRUE(subscriber.WaitFor([](const std::vector<TMessage>& m) {
        return std::count_if(m.begin(), m.end(), [](const TMessage& x) { return x.topic == "batch"; }) == 2;
    })) << testsupport::ReadFile(work / "output.txt");
    ASSERT_EQ(Quit(instrument), 0);
    EXPECT_TRUE(subscriber.WaitFor([](const auto& m) { return HasStatus(m, StageJson(4)); }));

    // In the outbox's order: each batch's results, then its record.
    std::vector<std::string> expected;
    auto store = Archive();
    std::vector<archive::TBatchRecord> listed = store->List({});
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    ASSERT_EQ(listed.size(), 2u);
    for (const archive::TBatchRecord& r : listed) {
        const archive::TBatchRecord record = *store->Batch(r.id, true);
        EXPECT_EQ(record.outcome, archive::Outcome::Discharged);
        for (archive::Which w : {archive::T1, archive::T2, archive::T3})
            if (record.results[w]) expected.push_back("result " + archive::ResultJson(record, w));
        expected.push_back("batch " + archive::RecordJson(record, true));
    }
    EXPECT_EQ(expected.size(), 8u);
    std::vector<std::string> arrived;
    std::vector<int> stages;
    for (const TMessage& m : subscriber.Messages()) {
        if (m.topic == "result" || m.topic == "batch") arrived.push_back(m.topic + " " + WithoutClient(m.payload));
        for (int stage = 1; stage <= 4; ++stage)
            if (m.topic == "status" && m.payload == StageJson(stage)) stages.push_back(stage);
    }
    EXPECT_EQ(arrived, expected);
    // Stage 1 and 2 are written before the configuration's publisher
    // starts: it sends 2, the stage it finds, then each as written.
    EXPECT_EQ(stages, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Status(), "[General]\r\nStatus=4\r\n");
}

// T3 whose control time falls after the discharge: the record sent at the
// discharge is revised, in the archive and on the broker, after the result.
TEST_F(PublishEndToEnd, AResultAfterTheDischargeGoesOutAsTheRecordsNextRevision) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    testsupport::WriteFile(mixsys / "consist" / "kordavo.ini",
                           "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
                           "[S_Consistency]\r\nTimeControl1=1\r\nTimeControl2=5\r\n[Publish]\r\n" +
                               PublishTo(broker));
    const pid_t instrument = StartRunning();
    // Discharged at 3.5 s of the batch, T3 due at 5 s.
    const std::vector<std::string> plant = Play(std::string(kBatch) + "9 end\n");
    ASSERT_EQ(plant.size(), 3u) << testing::PrintToString(plant);
    EXPECT_EQ(plant[0], "result W_Consistency_T1 = \"30\xC2\xB0/1s\"");
    EXPECT_TRUE(plant[1].starts_with("result W_Consistency_T2 = \"30\xC2\xB0/3s")) << plant[1];
    EXPECT_EQ(plant[2], "result W_Consistency_T3 = \"30\xC2\xB0/5s\"");
    const auto revised = [](const std::vector<TMessage>& m) {
        return std::any_of(m.begin(), m.end(), [](const TMessage& x) {
            return x.topic == "batch" && x.payload.find("\"revision\":2") != std::string::npos;
        });
    };
    EXPECT_TRUE(subscriber.WaitFor(revised)) << testsupport::ReadFile(work / "output.txt");
    ASSERT_EQ(Quit(instrument), 0);

    auto store = Archive();
    ASSERT_EQ(store->List({}).size(), 1u);
    const archive::TBatchRecord record = *store->Batch(store->LastId(), true);
    EXPECT_EQ(record.outcome, archive::Outcome::Discharged);
    EXPECT_EQ(record.revision, 2);
    ASSERT_TRUE(record.results[archive::T3]);
    EXPECT_EQ(record.results[archive::T3]->seconds, 5u);
    ASSERT_TRUE(record.end);
    EXPECT_LT(record.end->utcMs - record.start.utcMs, 5000);  // ended at the discharge
    // The record's messages in rising revisions, the last one after T3 and
    // as the archive holds the record.
    std::vector<std::string> arrived;
    for (const TMessage& m : subscriber.Messages())
        if (m.topic == "result" || m.topic == "batch") arrived.push_back(m.topic + " " + WithoutClient(m.payload));
    const std::string last = "batch " + archive::RecordJson(record, true);
    const std::string t3 = "result " + archive::ResultJson(record, archive::T3);
    ASSERT_FALSE(arrived.empty());
    EXPECT_EQ(arrived.back(), last);
    EXPECT_EQ(std::count(arrived.begin(), arrived.end(), t3), 1);
    EXPECT_LT(std::find(arrived.begin(), arrived.end(), t3), arrived.end() - 1);
    EXPECT_EQ(std::count_if(arrived.begin(), arrived.end(),
                            [](const std::string& a) { return a.find("\"revision\":2") != std::string::npos; }),
              1);

    // And the engineer's look at the archive says the same.
    const std::string id = std::to_string(record.id);
    const fs::path shown = work / "show.txt";
    ASSERT_EQ(e2e::WaitExit(e2e::Start({BATCHES_BIN, "show", id, "--archive", (work / "data" / "batches.db").string()},
                                       env, shown),
                            20s),
              std::optional<int>(0));
    const std::string table = testsupport::ReadFile(shown);
    EXPECT_NE(table.find("\nt3        30\xC2\xB0/5s  (30 at 5 s, taken by the plant)\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\noutcome   discharged\nrevision  2 (changed after its end)\n"), std::string::npos) << table;
}

TEST_F(PublishEndToEnd, AKilledInstrumentLeavesOfflineAsItsRetainedStatus) {
    Broker broker;
    Configure(PublishTo(broker));
    {
        TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
        const pid_t instrument = StartRunning();
        ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return HasStatus(m, StageJson(2)); }));
        kill(instrument, SIGKILL);
        ASSERT_TRUE(e2e::WaitExit(instrument, 20s).has_value());
    }
    // Whoever subscribes afterwards is told by the broker.
    TSubscriber later("127.0.0.1", broker.port(), kPrefix);
    EXPECT_TRUE(later.WaitFor([](const std::vector<TMessage>& messages) {
        return std::any_of(messages.begin(), messages.end(), [](const TMessage& m) {
            return m.topic == "status" && m.retained && m.payload == "offline";
        });
    })) << broker.Log();
}

TEST_F(PublishEndToEnd, AWrongPasswordIsOneLineAndChangesNothingForThePlant) {
    Broker broker({.password = true});
    Configure("");
    pid_t instrument = StartRunning();
    const std::vector<std::string> unpublished = Play(std::string(kBatch) + kEnd);
    ASSERT_EQ(Quit(instrument), 0);
    ASSERT_EQ(unpublished.size(), 3u);

    testsupport::WriteFile(work / "broker.pass", "not-the-password\n");
    Configure(PublishTo(broker) + "Username=" + Broker::kUser + "\r\nPasswordFile=" + (work / "broker.pass").string() +
              "\r\n");
    instrument = StartRunning();
    EXPECT_EQ(Play(std::string(kBatch) + kEnd), unpublished);
    EXPECT_EQ(Quit(instrument), 0) << testsupport::ReadFile(work / "output.txt");
    std::vector<std::string> lines;
    for (const std::string& m : LogMessages())
        if (m.starts_with("# Publish")) lines.push_back(m);
    ASSERT_EQ(lines.size(), 1u) << testsupport::ReadFile(work / "data" / "kordavo.log");
    EXPECT_TRUE(lines[0].starts_with("# Publish: broker " + broker.Address() + " refused the login")) << lines[0];
    EXPECT_EQ(LogMessages().back(), "Write status [4]              count (1)");
}

// The broker's library (and the TLS libraries it brings) is opened only
// for publishing; one that cannot be opened is one line, and the plant
// gets every result as without publishing.
TEST_F(PublishEndToEnd, TheBrokersLibraryIsOpenedOnlyToPublish) {
    Broker broker;
    auto mapped = [](pid_t instrument) {
        std::vector<std::string> libraries;
        for (const std::string& line : testsupport::ReadLines("/proc/" + std::to_string(instrument) + "/maps"))
            for (const char* name : {"libmosquitto", "libssl", "libcrypto"})
                if (line.find(name) != std::string::npos &&
                    std::find(libraries.begin(), libraries.end(), name) == libraries.end())
                    libraries.push_back(name);
        std::sort(libraries.begin(), libraries.end());
        return libraries;
    };
    Configure("");
    pid_t instrument = StartRunning();
    EXPECT_EQ(mapped(instrument), std::vector<std::string>{});
    const std::vector<std::string> unpublished = Play(std::string(kBatch) + kEnd);
    ASSERT_EQ(Quit(instrument), 0);
    ASSERT_EQ(unpublished.size(), 3u);

    Configure(PublishTo(broker));
    instrument = StartRunning();
    // Opened as publishing starts, after stage 2.
    EXPECT_TRUE(e2e::WaitFor(
        [&] {
            return mapped(instrument) == std::vector<std::string>{"libcrypto", "libmosquitto", "libssl"};
        },
        20s));
    EXPECT_EQ(Play(std::string(kBatch) + kEnd), unpublished);
    ASSERT_EQ(Quit(instrument), 0);

    // A library the loader finds first that is none.
    testsupport::TempDir libraries;
    testsupport::WriteFile(libraries / "libmosquitto.so.1", "");
    env["LD_LIBRARY_PATH"] = libraries.path().string();
    instrument = StartRunning();
    EXPECT_EQ(Play(std::string(kBatch) + kEnd), unpublished);
    EXPECT_EQ(Quit(instrument), 0) << testsupport::ReadFile(work / "output.txt");
    std::vector<std::string> lines;
    for (const std::string& m : LogMessages())
        if (m.find("Publish") != std::string::npos) lines.push_back(m);
    ASSERT_EQ(lines.size(), 1u) << testsupport::ReadFile(work / "data" / "kordavo.log");
    EXPECT_EQ(lines[0], "# [Publish] libmosquitto cannot be opened (" + (libraries / "libmosquitto.so.1").string() +
                            ": file too short): publishing off");
}

// Publishing's last lines (here: with the archive off and the broker away,
// what was not sent) come before the final stage's last line.
TEST_F(PublishEndToEnd, NothingIsLoggedAfterTheFinalStagesLastLine) {
    Broker broker;
    broker.Stop();
    Configure(PublishTo(broker) + "[Archive]\r\nPath=\r\n");
    const pid_t instrument = StartRunning();
    ASSERT_EQ(Play(std::string(kBatch) + kEnd).size(), 3u);
    ASSERT_EQ(Quit(instrument), 0) << testsupport::ReadFile(work / "output.txt");
    const std::vector<std::string> log = LogMessages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Write status [4]              count (1)")
        << testsupport::ReadFile(work / "data" / "kordavo.log");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& m) {
        return m.starts_with("# Publish: ") && m.ends_with(" message(s) not sent at stop");
    })) << testsupport::ReadFile(work / "data" / "kordavo.log");
}

// The calling thread in a network namespace of its own (loopback up) for
// its life, and what it starts; empty when this machine allows none.
class TPrivateNetwork {
public:
    TPrivateNetwork() {
        if (geteuid() != 0) {
            why_ = "needs root for a private network namespace";
            return;
        }
        if (!fs::exists(kNft) || !fs::exists(kIp)) {
            why_ = "no nft and ip (Debian's nftables, iproute2) to drop packets with";
            return;
        }
        own_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (own_ < 0 || ::unshare(CLONE_NEWNET) != 0) {
            why_ = "a private network namespace is refused here";
            return;
        }
        entered_ = true;
        if (e2e::Run({kIp, "link", "set", "lo", "up"}, {}) != 0) why_ = "loopback cannot be brought up";
    }
    ~TPrivateNetwork() {
        if (entered_) ::setns(own_, CLONE_NEWNET);
        if (own_ >= 0) ::close(own_);
    }
    TPrivateNetwork(const TPrivateNetwork&) = delete;
    TPrivateNetwork& operator=(const TPrivateNetwork&) = delete;

    const std::string& Unavailable() const { return why_; }

private:
    int own_ = -1;
    bool entered_ = false;
    std::string why_;
};

// Whatever the publisher's thread meets on the network, the tick keeps its
// pace: here the broker goes silent with the link up, nothing answers and
// nothing is refused.
TEST_F(PublishEndToEnd, ABrokerGoneSilentLeavesTheTickItsPace) {
    TPrivateNetwork network;
    if (!network.Unavailable().empty()) GTEST_SKIP() << network.Unavailable();
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    Configure(PublishTo(broker));
    const pid_t instrument = StartRunning();
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return HasStatus(m, StageJson(2)); }));
    const std::string port = std::to_string(broker.port());
    testsupport::WriteFile(work / "silent.nft",
                           "table inet silent {\n  chain out {\n"
                           "    type filter hook output priority 0;\n"
                           "    tcp dport " +
                               port + " drop\n    tcp sport " + port + " drop\n  }\n}\n");
    ASSERT_EQ(e2e::Run({kNft, "-f", (work / "silent.nft").string()}, {}), 0);

    const std::vector<std::string> plant = Play(std::string(kBatch) + kEnd);
    EXPECT_EQ(Quit(instrument), 0) << testsupport::ReadFile(work / "output.txt");
    // All three results, the two of the control times at their seconds.
    ASSERT_EQ(plant.size(), 3u);
    EXPECT_EQ(plant[0], "result W_Consistency_T1 = \"30\xC2\xB0/1s\"");
    EXPECT_EQ(plant[1], "result W_Consistency_T3 = \"30\xC2\xB0/2s\"");
    EXPECT_TRUE(plant[2].starts_with("result W_Consistency_T2 = \"30\xC2\xB0/")) << plant[2];
    for (const std::string& m : LogMessages()) EXPECT_EQ(m.find(" taken late "), std::string::npos) << m;
    // No tick a second late: the archive holds each tick's time.
    auto store = Archive();
    ASSERT_EQ(store->List({}).size(), 1u);
    const archive::TBatchRecord record = *store->Batch(store->LastId(), true);
    ASSERT_FALSE(record.ticks.empty());
    for (size_t i = 1; i < record.ticks.size(); ++i) EXPECT_LT(record.ticks[i].ms - record.ticks[i - 1].ms, 1000u);
}

}  // namespace
