// Publishing against a real Mosquitto broker started by the test: what the
// archive holds arrives whole and in order, nothing is lost while the broker
// or the instrument is away, and a refused login or certificate is said once.
#include "archive/recordjson.h"
#include "archive/store.h"
#include "kordavo_u/kordavo_u.h"
#include "publish/publisher.h"
#include "subscriber.h"
#include "tests/archive/records.h"
#include "tests/support/broker.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

using namespace archive;
using namespace publish;
using namespace publishtest;
using testsupport::Broker;

namespace {

constexpr char kPrefix[] = "kordavo/test/mixer1";
constexpr char kClient[] = "test-host:/work";

TPublishTiming Quick() {
    TPublishTiming t;
    t.firstRetry = std::chrono::milliseconds(50);
    t.lastRetry = std::chrono::milliseconds(400);
    t.refusedRetry = std::chrono::milliseconds(200);
    t.outboxEvery = std::chrono::milliseconds(20);
    return t;
}

class Publishing : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path file = dir / "batches.db";
    std::unique_ptr<TStore> store = TStore::OpenForWriting(file);
    int64_t nextId = 1;

    void SetUp() override {
        kordavo_u::LOGFILENAME = (dir / "kordavo.log").string();
        testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
    }
    static TPublishSettings Settings(const Broker& broker) {
        TPublishSettings s;
        s.host = "127.0.0.1";
        s.port = broker.port();
        s.clientId = kClient;
        s.topicPrefix = kPrefix;
        return s;
    }
    // A batch as the instrument saves it: running with T1, then ended.
    void Batch() {
        const int64_t id = nextId++;
        TBatchRecord r = archivetest::FullRecord(id, archivetest::kNowMs + id * 120'000, 50);
        TBatchRecord running = r;
        running.results[T2].reset();
        running.results[T3].reset();
        running.outcome = Outcome::Running;
        running.end.reset();
        store->Save(running);
        store->Save(r);
    }
    // What must arrive for batches 1 to LAST: "result 1 T1", …, "batch 1", …
    static std::vector<std::string> Expected(int64_t last) {
        std::vector<std::string> names;
        for (int64_t id = 1; id <= last; ++id)
            for (const char* n : {"T1", "T2", "T3", ""})
                names.push_back(*n ? "result " + std::to_string(id) + " " + n : "batch " + std::to_string(id));
        return names;
    }
    // The identities of the results and records that arrived, each the first
    // time it did (a second copy can be told by its identity).
    static std::vector<std::string> Arrived(const std::vector<TMessage>& messages) {
        static const std::regex batchId(R"re("client":"[^"]*","id":(\d+))re");
        static const std::regex result(R"re("batch":(\d+),"which":"(T\d)")re");
        std::vector<std::string> names;
        for (const TMessage& m : messages) {
            std::smatch match;
            std::string name;
            if (m.topic == "batch" && std::regex_search(m.payload, match, batchId)) name = "batch " + match[1].str();
            if (m.topic == "result" && std::regex_search(m.payload, match, result))
                name = "result " + match[1].str() + " " + match[2].str();
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        return names;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const std::string& line : testsupport::LogMessages(kordavo_u::LOGFILENAME))
            if (line.find("Publish") != std::string::npos) lines.push_back(line);
        return lines;
    }
};

TEST_F(Publishing, EveryResultAndRecordArrivesAsTheArchiveHoldsIt) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    for (int i = 0; i < 3; ++i) Batch();
    TPublisher publisher(Settings(broker), file, Quick());
    publisher.Status(3);
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(3).size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), Expected(3));
    const std::vector<std::string> batches = subscriber.On("batch");
    ASSERT_EQ(batches.size(), 3u);
    for (int64_t id = 1; id <= 3; ++id) {
        const TBatchRecord record = *store->Batch(id, true);
        EXPECT_EQ(batches[size_t(id - 1)], WithClient(RecordJson(record, true), kClient));
    }
    const std::vector<std::string> results = subscriber.On("result");
    EXPECT_EQ(results[3], WithClient(ResultJson(*store->Batch(2, false), T1), kClient));
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) {
        return std::any_of(m.begin(), m.end(), [](const TMessage& x) { return x.topic == "status"; });
    }));
    EXPECT_EQ(subscriber.On("status")[0], R"({"schema":1,"client":"test-host:/work","stage":3})");
    ASSERT_TRUE(WaitUntil([&] { return publisher.Acknowledged() == 12; }));
    publisher.Stop();
    EXPECT_TRUE(store->Unsent(0, 100).empty());
    // The link was there from the start: nothing to say.
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(Publishing, ABrokerStoppedAndStartedAgainGetsEveryMessageOnceInOrder) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    TPublisher publisher(Settings(broker), file, Quick());
    for (int i = 0; i < 2; ++i) Batch();
    ASSERT_TRUE(WaitUntil([&] { return publisher.Acknowledged() == 8; }));
    broker.Stop();
    for (int i = 0; i < 3; ++i) Batch();
    ASSERT_TRUE(WaitUntil([&] {
        publisher.Ticked(0, 0, false, 0, 0);  // logs the link's lines
        return Lines().size() == 1;
    }));
    broker.Start();
    for (int i = 0; i < 2; ++i) Batch();
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(7).size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), Expected(7));
    ASSERT_TRUE(WaitUntil([&] { return publisher.Acknowledged() == 28; }));
    publisher.Stop();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("WARNING: Publish: no link to broker " + broker.Address(), 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "INFO: Publish: the link to broker " + broker.Address() + " is back");
}

TEST_F(Publishing, AnInstrumentEndedWhileTheBrokerIsAwaySendsEverythingAfterItsRestart) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    broker.Stop();
    {
        TPublisher publisher(Settings(broker), file, Quick());
        for (int i = 0; i < 3; ++i) Batch();
        ASSERT_TRUE(WaitUntil([&] { return !store->Unsent(0, 1).empty(); }));
    }
    EXPECT_EQ(store->Unsent(0, 100).size(), 12u);
    broker.Start();
    TPublisher publisher(Settings(broker), file, Quick());
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(3).size(); }));
    EXPECT_EQ(Arrived(subscriber.Messages()), Expected(3));
}

TEST_F(Publishing, TheLastWillSaysOfflineWhenThePublisherIsKilled) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    const pid_t child = ::fork();
    if (child == 0) {
        TPublisher publisher(Settings(broker), file, Quick());
        publisher.Status(3);
        while (true) ::pause();
    }
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return !m.empty(); }));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return m.size() >= 2; }));
    const std::vector<std::string> status = subscriber.On("status");
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[1], "offline");
}

TEST_F(Publishing, ARefusedLoginOrCertificateIsSaidOnceAndTriedAgainSlowly) {
    struct Case {
        const char* name;
        testsupport::BrokerOptions options;
        std::function<void(TPublishSettings&, Broker&)> configure;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a wrong password",
         {true, false},
         [](TPublishSettings& s, Broker&) {
             s.username = Broker::kUser;
             s.password = "wrong";
         },
         "# Publish: broker 127.0.0.1:{port} refused the login: "},
        {"a certificate of another CA",
         {false, true},
         [](TPublishSettings& s, Broker& b) { s.caFile = b.UnrelatedCaFile(); },
         "# Publish: broker 127.0.0.1:{port} refused its certificate check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
        Broker broker(c.options);
        TPublishSettings settings = Settings(broker);
        c.configure(settings, broker);
        TPublisher publisher(settings, file, Quick());
        Batch();
        // Several attempts at the slow pace.
        ASSERT_TRUE(WaitUntil([&] {
            const std::string log = broker.Log();
            size_t attempts = 0;
            for (size_t at = log.find("New connection"); at != std::string::npos;
                 at = log.find("New connection", at + 1))
                ++attempts;
            return attempts >= 3;
        }));
        publisher.Stop();
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        const std::string line = std::regex_replace(c.line, std::regex("\\{port\\}"), std::to_string(broker.port()));
        EXPECT_EQ(lines[0].rfind(line, 0), 0u) << lines[0];
        EXPECT_EQ(store->Unsent(0, 100).size(), size_t(4 * (nextId - 1)));  // none sent
    }
}

TEST_F(Publishing, ALoginAndTlsAsConfigured) {
    Broker broker({true, true});
    TSubscriber subscriber("localhost", broker.port(), kPrefix, Broker::kUser, Broker::kPassword,
                           broker.CaFile().string());
    TPublishSettings settings = Settings(broker);
    settings.host = "localhost";
    settings.username = Broker::kUser;
    settings.password = Broker::kPassword;
    settings.caFile = broker.CaFile();
    Batch();
    TPublisher publisher(settings, file, Quick());
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(1).size(); }));
    EXPECT_EQ(Arrived(subscriber.Messages()), Expected(1));
}

}  // namespace
