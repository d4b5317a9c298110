// Publishing against a real Mosquitto broker started by the test: what the
// archive holds arrives whole and in order, nothing is lost while the broker
// or the instrument is away, and a refused login or certificate is said once.
// With the archive off, the same results and records from memory, up to
// MemoryQueue.
#include "archive/keeper.h"
#include "archive/recordjson.h"
#include "archive/store.h"
#include "countedsyncs.h"
#include "kordavo_u/kordavo_u.h"
#include "publish/publisher.h"
#include "subscriber.h"
#include "tests/archive/records.h"
#include "tests/support/broker.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <regex>
#include <stdexcept>
#include <thread>

using namespace archive;
using namespace publish;
using namespace publishtest;
using testsupport::Broker;

namespace {

constexpr char kPrefix[] = "kordavo/test/mixer1";
constexpr char kClient[] = "test-host:/work";

// Paces in milliseconds, so that several retries and looks in the outbox fit well inside the
// thirty seconds that the waits allow by default.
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
    // Declared before file and store, which are built from it; members are destroyed in reverse
    // order, so the store is closed before the directory goes.
    testsupport::TempDir dir;
    std::filesystem::path file = dir / "batches.db";
    std::unique_ptr<TStore> store = TStore::OpenForWriting(file);
    // The id of the next batch to save. It starts at 1 because Expected counts from 1, and nextId
    // - 1 is the number of batches saved so far.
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
    // The link cut while messages are on their way: BROKER frozen, ADD puts
    // a batch's messages in the outbox, they reach the broker's socket and
    // the broker is killed before it reads them. Its subscribers' sessions
    // are those it saved at its last stop.
    static void KilledWithMessagesInFlight(Broker& broker, const std::function<void()>& add) {
        broker.Freeze();
        add();
        ASSERT_TRUE(WaitUntil([&] { return broker.Unread() >= 1000; }));  // a result is a few hundred bytes
        broker.Kill();
    }
};

TEST_F(Publishing, EveryResultAndRecordArrivesAsTheArchiveHoldsIt) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    // Saved before the publisher exists, so it has to find these batches in the file by itself;
    // nobody calls OutboxChanged here.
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
        // Records arrive in the order of their ids, so batch 1 is at index 0. The payload is
        // compared character for character with the JSON made from what the store reads back.
        EXPECT_EQ(batches[size_t(id - 1)], WithClient(RecordJson(record, true), kClient));
    }
    const std::vector<std::string> results = subscriber.On("result");
    // Three results per batch: indexes 0 to 2 are batch 1's, so index 3 is T1 of batch 2.
    EXPECT_EQ(results[3], WithClient(ResultJson(*store->Batch(2, false), T1), kClient));
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) {
        return std::any_of(m.begin(), m.end(), [](const TMessage& x) { return x.topic == "status"; });
    }));
    EXPECT_EQ(subscriber.On("status")[0], R"({"schema":1,"client":"test-host:/work","stage":3})");
    // Three batches of four messages; the status is not expected in this count. A message can
    // reach the subscriber before the publisher has handled its acknowledgement, so the test waits
    // here before it looks for an empty outbox.
    ASSERT_TRUE(WaitUntil([&] { return publisher.Acknowledged() == 12; }));
    publisher.Stop();
    EXPECT_TRUE(store->Unsent(0, 100).empty());
    // The link was there from the start: nothing to say.
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// A save of the archive has the publisher look in the outbox at once, not
// at its next look (here an hour away).
TEST_F(Publishing, WhatASaveAddsGoesAtOnce) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    TPublishTiming timing = Quick();
    timing.outboxEvery = std::chrono::hours(1);
    // This batch is there when the publisher starts and is found without a call; the next one is
    // saved after that first look.
    Batch();
    TPublisher publisher(Settings(broker), file, timing);
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(1).size(); }));
    Batch();
    // Without this call the second batch would wait for the hourly look, and WaitFor would give up
    // after thirty seconds.
    publisher.OutboxChanged();
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(2).size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), Expected(2));
}

// The marks of what the broker took are the publisher's own commits: they
// do not wait for the disk, while a save of the archive still does.
TEST_F(Publishing, MarkingWhatTheBrokerTookWaitsForNoDisk) {
    Broker broker;
    for (int i = 0; i < 2; ++i) Batch();
    TCountedSyncs counted;  // the publisher's connection, and the writer's below
    {
        TPublisher publisher(Settings(broker), file, Quick());
        ASSERT_TRUE(WaitUntil([&] { return publisher.Acknowledged() == 8; }));
        publisher.Stop();
    }
    EXPECT_TRUE(store->Unsent(0, 100).empty());
    EXPECT_EQ(counted.Syncs(), 0u);
    TStore::OpenForWriting(file)->Save(archivetest::FullRecord(nextId, archivetest::kNowMs, 50));
    EXPECT_GT(counted.Syncs(), 0u);
}

TEST_F(Publishing, ABrokerStoppedAndStartedAgainGetsEveryMessageOnceInOrder) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    TPublisher publisher(Settings(broker), file, Quick());
    for (int i = 0; i < 2; ++i) Batch();
    // Two batches of four. With all eight acknowledged, none of them is still under way when the
    // broker stops.
    ASSERT_TRUE(WaitUntil([&] { return publisher.Acknowledged() == 8; }));
    broker.Stop();
    for (int i = 0; i < 3; ++i) Batch();
    // The loss must be logged before the broker starts again; otherwise it could be back unnoticed
    // and the two lines checked at the end would not both appear.
    ASSERT_TRUE(WaitUntil([&] {
        publisher.Ticked(0, 0, false, 0, 0);  // logs the link's lines
        return Lines().size() == 1;
    }));
    broker.Start();
    for (int i = 0; i < 2; ++i) Batch();
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(7).size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), Expected(7));
    // Seven batches of four messages: two before the stop, three during it and two after.
    ASSERT_TRUE(WaitUntil([&] { return publisher.Acknowledged() == 28; }));
    publisher.Stop();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    // rfind with position 0 tests for a beginning: what follows the address is the cause, which is
    // left open here.
    EXPECT_EQ(lines[0].rfind("WARNING: Publish: no link to broker " + broker.Address(), 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "INFO: Publish: the link to broker " + broker.Address() + " is back");
}

TEST_F(Publishing, AnInstrumentEndedWhileTheBrokerIsAwaySendsEverythingAfterItsRestart) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    broker.Stop();
    {
        // This publisher lives for the inner block only and never has a broker, so its end stands
        // for the instrument's. The one created after the restart knows these batches from the
        // file alone.
        TPublisher publisher(Settings(broker), file, Quick());
        for (int i = 0; i < 3; ++i) Batch();
        ASSERT_TRUE(WaitUntil([&] { return !store->Unsent(0, 1).empty(); }));
    }
    // Three batches of four, all still unsent: without an acknowledgement nothing leaves the
    // outbox.
    EXPECT_EQ(store->Unsent(0, 100).size(), 12u);
    broker.Start();
    TPublisher publisher(Settings(broker), file, Quick());
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(3).size(); }));
    EXPECT_EQ(Arrived(subscriber.Messages()), Expected(3));
}

TEST_F(Publishing, TheLastWillSaysOfflineWhenThePublisherIsKilled) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    // After a fork the child has the calling thread alone, so the subscriber's network thread goes
    // on in the parent, which does the watching. The publisher is created in the child, after the
    // fork, so that its own threads run there.
    const pid_t child = ::fork();
    if (child == 0) {
        TPublisher publisher(Settings(broker), file, Quick());
        // The status gives the parent something to wait for. The endless pause keeps the child
        // from returning into the test runner.
        publisher.Status(3);
        while (true) ::pause();
    }
    // A first message shows that the child is connected, and with that its will is registered,
    // since MQTT hands the will over in the connect itself. SIGKILL then runs no destructor, so no
    // proper disconnect cancels the will.
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return !m.empty(); }));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return m.size() >= 2; }));
    const std::vector<std::string> status = subscriber.On("status");
    // Exactly two: the stage the child sent, then the will that the broker sent for it.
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
         "# Publish: the certificate of broker 127.0.0.1:{port} failed the check against CAFile "},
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

// A batch record larger than the broker takes: refused, kept and tried
// again without holding back what comes after it; it arrives once the
// broker takes it.
TEST_F(Publishing, AMessageTheBrokerRefusesIsKeptAndArrivesOnceTheBrokerTakesIt) {
    struct Case {
        const char* name;
        testsupport::BrokerOptions options;
        std::string reason;
        bool refusalsSeen;  // the broker logs each refusal
    };
    // A result is a few hundred bytes, a batch record with its curve more.
    const Case cases[] = {
        {"message_size_limit", {.messageSizeLimit = 1500}, "packet too large", true},
        {"max_packet_size", {.maxPacketSize = 1500}, "larger than its maximum packet size", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
        Broker broker(c.options);
        TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
        const int64_t first = nextId;
        Batch();
        Batch();
        TPublishTiming timing = Quick();
        timing.refusedMessageRetry = std::chrono::milliseconds(100);
        TPublisher publisher(Settings(broker), file, timing);
        // The results behind the first refused record arrive.
        const auto results = [](const std::vector<TMessage>& m) {
            return std::count_if(m.begin(), m.end(), [](const TMessage& x) { return x.topic == "result"; });
        };
        ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return results(m) == 6; }));
        // Tried again while the link stands.
        if (c.refusalsSeen) {
            ASSERT_TRUE(WaitUntil([&] {
                const std::string log = broker.Log();
                size_t refusals = 0;
                for (size_t at = log.find("too large"); at != std::string::npos; at = log.find("too large", at + 1))
                    ++refusals;
                return refusals >= 4;
            })) << broker.Log();
        }
        EXPECT_EQ(subscriber.On("batch"), std::vector<std::string>{});
        ASSERT_TRUE(WaitUntil([&] { return store->Unsent(0, 100).size() == 2; }));
        const std::vector<TOutboxMessage> unsent = store->Unsent(0, 100);
        EXPECT_EQ(unsent[0].batchId, first);
        EXPECT_EQ(unsent[1].batchId, first + 1);
        ASSERT_TRUE(WaitUntil([&] {
            publisher.Ticked(0, 0, false, 0, 0);  // logs the lines
            return !Lines().empty();
        }));
        const std::string refused = "# Publish: the broker refused batch " + std::to_string(first) + " (" + c.reason +
                                    "): kept, tried again every minute and at each reconnection";
        EXPECT_EQ(Lines(), std::vector<std::string>{refused});

        broker.Stop();
        broker.Reconfigure({});
        broker.Start();
        ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return Arrived(m).size() == 8; }))
            << testing::PrintToString(Arrived(subscriber.Messages()));
        ASSERT_TRUE(WaitUntil([&] { return store->Unsent(0, 100).empty(); }));
        publisher.Stop();
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
        EXPECT_EQ(lines[0], refused);
        EXPECT_EQ(lines[1].rfind("WARNING: Publish: no link to broker " + broker.Address(), 0), 0u) << lines[1];
        EXPECT_EQ(lines[2], "INFO: Publish: the link to broker " + broker.Address() + " is back");
        EXPECT_TRUE(std::regex_match(
            lines[3], std::regex("# Publish: the broker's refusal \\(" + c.reason +
                                 "\\) repeated [0-9]+ times, the last of batch " + std::to_string(first + 1))))
            << lines[3];
        EXPECT_EQ(lines[4],
                  "INFO: Publish: the broker took what it had refused, the last batch " + std::to_string(first + 1));
    }
}

// What keeps the link from coming up is named: a broker that does not
// answer, a CA file that cannot be read.
TEST_F(Publishing, TheLinksReasonNamesItsCause) {
    struct Case {
        const char* name;
        std::function<void(TPublishSettings&, Broker&)> configure;
        std::string line;
        bool linkedFirst = false;  // the broker freezes once the link is up
    };
    const std::filesystem::path missing = dir / "missing.crt";
    const auto freeze = [](TPublishSettings&, Broker& b) { b.Freeze(); };
    const Case cases[] = {
        {"a broker that never answers", freeze,
         "WARNING: Publish: no link to broker 127.0.0.1:{port} (no answer in 5 s); trying again"},
        {"a broker that stops answering", [](TPublishSettings&, Broker&) {},
         "WARNING: Publish: no link to broker 127.0.0.1:{port} (no answer in 5 s); trying again", true},
        {"a missing CAFile", [&](TPublishSettings& s, Broker&) { s.caFile = missing; },
         "# Publish: CAFile " + missing.string() + " not found"},
        {"a folder as CAFile", [&](TPublishSettings& s, Broker&) { s.caFile = dir.path(); },
         "# Publish: CAFile " + dir.path().string() + " is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
        Broker broker;
        TPublishSettings settings = Settings(broker);
        c.configure(settings, broker);
        TPublishTiming timing = Quick();
        timing.answerWithin = std::chrono::seconds(5);
        TPublisher publisher(settings, file, timing);
        if (c.linkedFirst) {
            ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }));
            broker.Freeze();
        }
        ASSERT_TRUE(WaitUntil([&] {
            publisher.Ticked(0, 0, false, 0, 0);  // logs the lines
            return !Lines().empty();
        }));
        publisher.Stop();
        const std::string line = std::regex_replace(c.line, std::regex("\\{port\\}"), std::to_string(broker.port()));
        EXPECT_EQ(Lines(), std::vector<std::string>{line});
    }
}

// Logs in to BROKER as CLIENT and leaves: the broker ends the link of the
// client of that id it held (a session taken over).
void TakeOver(const Broker& broker, const std::string& client) {
    std::atomic<bool> answered{false};
    mosquitto* m = mosquitto_new(client.c_str(), true, &answered);
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_callback_set(m,
                                   [](mosquitto*, void* flag, int) { *static_cast<std::atomic<bool>*>(flag) = true; });
    ASSERT_EQ(mosquitto_connect(m, "127.0.0.1", broker.port(), 30), MOSQ_ERR_SUCCESS);
    ASSERT_TRUE(WaitUntil([&] { return mosquitto_loop(m, 10, 1) == MOSQ_ERR_SUCCESS && answered; }));
    mosquitto_disconnect(m);
    mosquitto_loop(m, 10, 1);
    mosquitto_destroy(m);
}

// Logins of CLIENT in the broker's log.
size_t Logins(const Broker& broker, const std::string& client) {
    const std::string log = broker.Log(), as = " as " + client + " (";
    size_t logins = 0;
    for (size_t at = log.find(as); at != std::string::npos; at = log.find(as, at + 1)) ++logins;
    return logins;
}

// The link lost the same way again and again (here another client taking
// over the publisher's session) is said once and then summed up.
TEST_F(Publishing, ALinkLostTheSameWayAgainAndAgainIsSaidOnceThenSummedUp) {
    Broker broker;
    TPublisher publisher(Settings(broker), file, Quick());
    ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }));
    constexpr size_t kTakeOvers = 5;
    for (size_t i = 1; i <= kTakeOvers; ++i) {
        TakeOver(broker, kClient);
        // The publisher's login again after the other's.
        ASSERT_TRUE(WaitUntil([&] { return Logins(broker, kClient) == 2 * i + 1; })) << broker.Log();
    }
    ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }));
    publisher.Stop();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    const std::string lost = "WARNING: Publish: no link to broker " + broker.Address() + " (";
    ASSERT_EQ(lines[0].rfind(lost, 0), 0u) << lines[0];
    const std::string why = lines[0].substr(lost.size(), lines[0].rfind(')') - lost.size());
    EXPECT_EQ(lines[0], lost + why + "); trying again");
    EXPECT_EQ(lines[1], "INFO: Publish: the link to broker " + broker.Address() + " is back");
    EXPECT_EQ(lines[2], lost + why + ") repeated " + std::to_string(kTakeOvers - 1) + " times, the link is back");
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

// What the broker had not acknowledged when the link dropped goes again
// once it is back, in order, before what came since.
TEST_F(Publishing, WhatWasOnItsWayWhenTheLinkDroppedGoesAgainWhenItIsBack) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    broker.Stop();  // the subscriber's session saved
    broker.Start();
    Batch();
    TPublisher publisher(Settings(broker), file, Quick());
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(1).size(); }));
    KilledWithMessagesInFlight(broker, [&] {
        Batch();
        publisher.OutboxChanged();
    });
    broker.Start();
    Batch();
    publisher.OutboxChanged();
    ASSERT_TRUE(subscriber.WaitFor([](const auto& m) { return Arrived(m).size() == Expected(3).size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), Expected(3));
    ASSERT_TRUE(WaitUntil([&] { return store->Unsent(0, 100).empty(); }));
}

// A broker that ended without saving (killed, or kept no persistence) holds
// no status when it comes back: the publisher puts it there again, retained.
TEST_F(Publishing, TheStatusIsRetainedAgainAtABrokerThatLostIt) {
    Broker broker;
    TPublisher publisher(Settings(broker), file, Quick());
    publisher.Status(3);
    const std::string status = R"({"schema":1,"client":"test-host:/work","stage":3})";
    {
        TSubscriber before("127.0.0.1", broker.port(), kPrefix);
        ASSERT_TRUE(before.WaitFor([](const auto& m) { return !m.empty(); }));
        EXPECT_EQ(before.On("status"), std::vector<std::string>{status});
    }
    broker.Kill();
    broker.Start();
    {
        TSubscriber back("127.0.0.1", broker.port(), kPrefix);  // before or after the status came
        ASSERT_TRUE(back.WaitFor([](const auto& m) { return !m.empty(); }));
    }
    TSubscriber later("127.0.0.1", broker.port(), kPrefix);
    ASSERT_TRUE(later.WaitFor([](const auto& m) { return !m.empty(); }));
    const std::vector<TMessage> messages = later.Messages();
    EXPECT_EQ(messages[0].topic, "status");
    EXPECT_EQ(messages[0].payload, status);
    EXPECT_TRUE(messages[0].retained);
}

// The waits of the link, seen in the attempts that reach the broker: the
// wait doubles while the link stays lost, starts again from the first once
// it is back, and never grows beyond the last. Here the first is a
// millisecond and the last an hour, so that a wait that should not grow
// would reach hours within a few dozen attempts.
TPublishTiming Growing() {
    TPublishTiming t = Quick();
    t.firstRetry = std::chrono::milliseconds(1);
    t.lastRetry = std::chrono::hours(1);
    return t;
}

// Each link lost right after a login (another client taking over the
// session) is tried again after the first wait: with a wait that doubled at
// each loss instead, the twenty-fifth would come after hours.
TEST_F(Publishing, TheWaitStartsAgainFromTheFirstOnceTheLinkIsBack) {
    Broker broker;
    TPublisher publisher(Settings(broker), file, Growing());
    ASSERT_TRUE(WaitUntil([&] { return Logins(broker, kClient) == 1; }));
    for (size_t i = 1; i <= 25; ++i) {
        TakeOver(broker, kClient);
        ASSERT_TRUE(WaitUntil([&] { return Logins(broker, kClient) == 2 * i + 1; })) << i;
    }
}

// A port that takes each connection and closes it at once, counting them:
// a link lost at every attempt.
class TClosingPort {
public:
    TClosingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 64) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback port to listen on");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0; ++accepted_) ::close(c);
        });
    }
    ~TClosingPort() {
        ::shutdown(fd_, SHUT_RDWR);  // ends the accept
        thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    size_t Accepted() const { return accepted_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<size_t> accepted_{0};
    std::thread thread_;
};

// With its last wait as short as its first, a link lost at every attempt is
// tried again at that pace for as long as it fails: doubled without its
// bound, the thirtieth attempt would come after days.
TEST_F(Publishing, TheWaitNeverGrowsBeyondTheLast) {
    TClosingPort closing;
    TPublishSettings settings;
    settings.host = "127.0.0.1";
    settings.port = closing.port();
    settings.clientId = kClient;
    settings.topicPrefix = kPrefix;
    TPublishTiming timing = Growing();
    timing.lastRetry = timing.firstRetry;
    TPublisher publisher(settings, file, timing);
    ASSERT_TRUE(WaitUntil([&] { return closing.Accepted() >= 30; })) << closing.Accepted();
}

// A refused login is tried again at its own slow pace, not at the link's:
// while a second instrument refused at another broker tries ten times, the
// first, whose slow pace is an hour, has tried once.
TEST_F(Publishing, ARefusedLoginWaitsItsOwnPaceNotTheLinks) {
    const auto refused = [&](const Broker& broker, std::chrono::milliseconds pace) {
        TPublishSettings settings = Settings(broker);
        settings.username = Broker::kUser;
        settings.password = "wrong";
        TPublishTiming timing = Growing();
        timing.refusedRetry = pace;
        return std::make_unique<TPublisher>(settings, file, timing);
    };
    const auto attempts = [](const Broker& broker) {
        const std::string log = broker.Log(), refusal = "disconnected, not authorised";
        size_t n = 0;
        for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1)) ++n;
        return n;
    };
    Broker slow({true, false}), reference({true, false});
    const auto first = refused(slow, std::chrono::hours(1));
    ASSERT_TRUE(WaitUntil([&] { return attempts(slow) >= 1; }));
    const auto second = refused(reference, std::chrono::milliseconds(10));
    ASSERT_TRUE(WaitUntil([&] { return attempts(reference) >= 10; }));
    EXPECT_EQ(attempts(slow), 1u);
}

// With the archive off: the batches kept by a keeper whose records go to the
// memory outbox the publisher sends from and, to compare with, by one that
// archives them in the fixture's file. Both hear the same events on the same
// clock.
class MemoryPublishing : public Publishing {
protected:
    int64_t now = archivetest::kNowMs;
    std::unique_ptr<archive::TMemoryOutbox> memory;
    std::unique_ptr<TPublisher> publisher;
    std::unique_ptr<TKeeper> kept, archived;
    int64_t batches = 0;
    std::vector<std::string> expected;  // what must arrive, as Arrived names it

    void Start(const Broker& broker, size_t memoryQueue = 1000) {
        TPublishSettings settings = Settings(broker);
        settings.memoryQueue = memoryQueue;
        const auto clock = [this] { return now; };
        memory = std::make_unique<archive::TMemoryOutbox>(memoryQueue, now);
        publisher = std::make_unique<TPublisher>(settings, *memory, Quick(), clock);
        kept = std::make_unique<TKeeper>(
            *memory, [] { return 100; }, clock);
        TArchiveSettings archive;
        archive.path = file;
        archived = std::make_unique<TKeeper>(
            archive, [] { return 100; }, clock);
    }
    void Each(const std::function<void(TKeeper&)>& event) {
        event(*kept);
        event(*archived);
    }
    // The id the memory outbox gives batch N of the run: from the wall clock
    // at the publisher's start.
    static int64_t Id(int64_t n) { return archivetest::kNowMs + n - 1; }
    // A batch of a second, T2 (discharge) ending it. LATE: the plant takes T1
    // only later, and T3 comes after the end (while no message is sent).
    void Batch(bool late = false) {
        const int64_t n = ++batches;
        const std::string order = "ORD-" + std::to_string(n);
        Each([&](TKeeper& a) { a.BatchStarted({2, 80, 6, 15, order, "C25/30", "mixing", "2.50 m3"}); });
        for (uint32_t ms = 50; ms <= 1000; ms += 50) {
            now += 50;
            Each([&](TKeeper& a) {
                a.Ticked(ms, 2, true, 40.0 + ms / 80.0, 40 + int32_t(ms / 100));
                if (ms % 200 == 0) a.ChartStepped(ms, 40 + int32_t(ms / 100), false);
            });
        }
        Each([&](TKeeper& a) {
            a.ResultTaken(T1, "42\xC2\xB0/6s", 42, 6, !late);
            if (!late) a.ResultTaken(T3, "-3\xC2\xB0/15s", -3, 15, true);
            a.ResultTaken(T2, "55\xC2\xB0/21s", 55, 21, true);
        });
        now += 50;
        Each([&](TKeeper& a) { a.Ticked(1050, 0, true, 41, 41); });
        const std::string id = std::to_string(Id(n));
        expected.insert(expected.end(), {"result " + id + " T1", "result " + id + " T2"});
        if (late) {
            Each([&](TKeeper& a) {
                a.ResultDelivered(T1, "42\xC2\xB0/6s");
                a.ResultTaken(T3, "-3\xC2\xB0/15s", -3, 15, true);
            });
        }
        // Late, the record changed after its end: its later revision goes
        // after the T3 it brings, in place of the one not yet sent.
        expected.push_back("result " + id + " T3");
        expected.push_back("batch " + id);
    }
    // Each result and record of MESSAGES is what the archive holds for its
    // batch, in the same JSON, but for the id.
    void ExpectAsTheArchiveHoldsThem(const std::vector<TMessage>& messages) {
        archived->Drain();
        static const std::regex batchId(R"re("id":(\d+))re");
        static const std::regex result(R"re("batch":(\d+),"which":"T(\d)")re");
        for (const TMessage& m : messages) {
            std::smatch match;
            if (m.topic != "batch" && m.topic != "result") continue;
            ASSERT_TRUE(std::regex_search(m.payload, match, m.topic == "batch" ? batchId : result)) << m.payload;
            const int64_t id = std::stoll(match[1].str());
            std::optional<TBatchRecord> record = store->Batch(id - Id(1) + 1, true);
            ASSERT_TRUE(record) << m.payload;
            record->id = id;
            const std::string json =
                m.topic == "batch" ? RecordJson(*record, true) : ResultJson(*record, Which(std::stoi(match[2]) - 1));
            EXPECT_EQ(m.payload, WithClient(json, kClient));
        }
    }
    // Waits until the log holds N publishing lines (the tick logs them).
    bool WaitForLines(size_t n) {
        return WaitUntil([&] {
            publisher->Ticked(0, 0, false, 0, 0);
            return Lines().size() == n;
        });
    }
    // The log's publishing lines: the link's loss (its cause aside), then THEN.
    void ExpectLinkLostThen(const Broker& broker, const std::vector<std::string>& then) {
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), then.size() + 1) << testing::PrintToString(lines);
        EXPECT_EQ(lines[0].rfind("WARNING: Publish: no link to broker " + broker.Address(), 0), 0u) << lines[0];
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), then);
    }
};

TEST_F(MemoryPublishing, ResultsAndRecordsArriveAsTheArchiveWouldHoldThem) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    Start(broker);
    Batch();
    Batch();
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return Arrived(m).size() == expected.size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), expected);
    // The instrument stops during a batch: its record, ended "stopped", still
    // goes out before the goodbye.
    Each([&](TKeeper& a) { a.BatchStarted({3, 90, 6, 15, "ORD-3", "C30/37", "mixing", "1.00 m3"}); });
    kept->Stop();
    archived->Stop();
    publisher->Stop();
    expected.push_back("batch " + std::to_string(Id(3)));
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return Arrived(m).size() == expected.size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), expected);
    EXPECT_NE(subscriber.On("batch").back().find(R"("outcome":"stopped")"), std::string::npos);
    ExpectAsTheArchiveHoldsThem(subscriber.Messages());
    EXPECT_EQ(publisher->Acknowledged(), 9u);
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

TEST_F(MemoryPublishing, ABrokerAwayGetsEveryMessageOnceInOrderWhenItIsBack) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    Start(broker);
    Batch();
    Batch();
    ASSERT_TRUE(WaitUntil([&] { return publisher->Acknowledged() == 8; }));
    broker.Stop();
    // Late batches, so that a T3 that follows its own record has to keep its place in memory while
    // the broker is away.
    for (int i = 0; i < 3; ++i) Batch(true);
    ASSERT_TRUE(WaitForLines(1));
    broker.Start();
    Batch();
    Batch();
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return Arrived(m).size() == expected.size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), expected);
    ExpectAsTheArchiveHoldsThem(subscriber.Messages());
    // Two batches before the stop, three late ones during it and two after, four messages each.
    ASSERT_TRUE(WaitUntil([&] { return publisher->Acknowledged() == 28; }));
    publisher->Stop();
    ExpectLinkLostThen(broker, {"INFO: Publish: the link to broker " + broker.Address() + " is back"});
}

TEST_F(MemoryPublishing, BeyondTheMemoryQueueTheOldestAreDroppedAndTheLossSaidOnce) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    broker.Stop();
    // Room for six messages, half of what the three batches below make.
    Start(broker, 6);
    ASSERT_TRUE(WaitForLines(1));         // no link
    for (int i = 0; i < 3; ++i) Batch();  // twelve messages
    // The second line is the one about dropped messages. Waiting for it before the broker starts
    // fixes its place ahead of the line that says the link is back.
    ASSERT_TRUE(WaitForLines(2));
    broker.Start();
    // Of the twelve, these are T3 and the record of batch 2 and all four messages of batch 3. The
    // six before them are the loss that the last line counts.
    const std::vector<std::string> newest(expected.end() - 6, expected.end());
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return Arrived(m).size() == newest.size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), newest);
    ASSERT_TRUE(WaitUntil([&] { return publisher->Acknowledged() == 6; }));
    publisher->Stop();
    ExpectLinkLostThen(broker, {"# Publish: more than 6 message(s) wait for broker " + broker.Address() +
                                    " (MemoryQueue): the oldest are dropped",
                                "INFO: Publish: the link to broker " + broker.Address() +
                                    " is back; 6 message(s) were lost meanwhile"});
}

TEST_F(MemoryPublishing, WhatTheBrokerHasNotTakenAtTheStopIsSaidLost) {
    Broker broker;
    broker.Stop();
    Start(broker);
    ASSERT_TRUE(WaitForLines(1));  // no link
    Batch();
    // First the keeper, then the publisher, so that the batch's four messages are all in the
    // outbox when the publisher counts what it could not send. Memory ends with the process, so
    // they are reported as lost, unlike those that wait in an archive file.
    kept->Stop();
    publisher->Stop();
    ExpectLinkLostThen(broker, {"# Publish: 4 message(s) not sent at stop"});
}

TEST_F(MemoryPublishing, WhatWasOnItsWayWhenTheLinkDroppedGoesAgainWhenItIsBack) {
    Broker broker;
    TSubscriber subscriber("127.0.0.1", broker.port(), kPrefix);
    broker.Stop();  // the subscriber's session saved
    broker.Start();
    Start(broker);
    Batch();
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return Arrived(m).size() == expected.size(); }));
    KilledWithMessagesInFlight(broker, [&] { Batch(); });
    broker.Start();
    Batch();
    ASSERT_TRUE(subscriber.WaitFor([&](const auto& m) { return Arrived(m).size() == expected.size(); }))
        << testing::PrintToString(Arrived(subscriber.Messages()));
    EXPECT_EQ(Arrived(subscriber.Messages()), expected);
    ExpectAsTheArchiveHoldsThem(subscriber.Messages());
    ASSERT_TRUE(WaitUntil([&] { return publisher->Acknowledged() == 12; }));
}

}  // namespace
