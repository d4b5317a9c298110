// kordavo-collect between a real broker and a real PostgreSQL server.
#include "tests/collect/fixture.h"

#include "archive/recordjson.h"
#include "tests/e2e/process.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace collecttests {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

// FIRST and LAST are both included; a LAST below FIRST gives no messages.
Messages Batches(const std::string& client, int64_t first, int64_t last) {
    Messages out;
    for (int64_t id = first; id <= last; ++id) out.push_back(BatchMessage(client, MakeRecord(id)));
    return out;
}

// The (client, id) of each batch, as many times as the database holds it.
std::multiset<std::pair<std::string, int64_t>> Keys(const std::vector<plantdb::TClientRecord>& batches) {
    // A multiset, not a set: a batch stored twice has to show up as a difference.
    std::multiset<std::pair<std::string, int64_t>> keys;
    for (const auto& b : batches) keys.insert({b.client, b.record.id});
    return keys;
}

// The expected side for Keys: every id from FIRST to LAST exactly once.
std::multiset<std::pair<std::string, int64_t>> KeyRange(const std::string& client, int64_t first, int64_t last) {
    std::multiset<std::pair<std::string, int64_t>> keys;
    for (int64_t id = first; id <= last; ++id) keys.insert({client, id});
    return keys;
}

TEST_F(CollectTest, EveryMixersRecordsLandOnceWithEveryField) {
    // Returns after the subscription. The broker does not deliver to a new subscriber what was
    // published before it subscribed.
    StartCollector();
    Messages messages = Batches("mixer-a", 1, 4);
    const Messages fromB = Batches("mixer-b", 1, 3);  // the same ids from another instrument
    messages.insert(messages.end(), fromB.begin(), fromB.end());
    // Delivered again, and once more with other contents under the same id:
    // what is there stays as it is.
    messages.push_back(BatchMessage("mixer-a", MakeRecord(2)));
    // Same client and id as a record already in the list, but another recipe and no steps. The
    // comparison below expects MakeRecord(3) unchanged, so the first delivery must win.
    archive::TBatchRecord changed = MakeRecord(3);
    changed.recipe = "R99";
    changed.steps.clear();
    messages.push_back(BatchMessage("mixer-a", changed));
    // A record still without an end and results, and one without its curve.
    archive::TBatchRecord running = MakeRecord(5, 0);
    // With no steps asked for, this record has neither curve; now its end and results go too,
    // which tests that absent values come back as absent.
    running.end.reset();
    running.results = {};
    running.outcome = archive::Outcome::Interrupted;
    messages.push_back(BatchMessage("mixer-a", running));
    // True means that the broker has the messages, not that the collector has stored them, hence
    // the wait that follows.
    ASSERT_TRUE(Publish(messages));

    // Ten messages, eight different batches: 1 to 5 of mixer-a and 1 to 3 of mixer-b. The two
    // repeats were sent before id 5, so they are not simply still to come when the eighth batch
    // appears.
    const auto batches = AwaitBatches(8);
    EXPECT_EQ(Keys(batches), [] {
        auto keys = KeyRange("mixer-a", 1, 5);
        keys.merge(KeyRange("mixer-b", 1, 3));
        return keys;
    }()) << CollectorLog();
    plantdb::TPgStore store(postgres_.ConnInfo());
    for (const auto& [client, id] : Keys(batches)) {
        SCOPED_TRACE(client + " " + std::to_string(id));
        const auto stored = store.Batch(client, id);
        // Ends the test before an empty result is dereferenced.
        ASSERT_TRUE(stored);
        // Compared in their JSON form: a difference shows as text.
        EXPECT_EQ(archive::RecordJson(*stored, true), archive::RecordJson(id == 5 ? running : MakeRecord(id), true));
    }
}

TEST_F(CollectTest, ResultsLandOnceByClientBatchAndWhich) {
    StartCollector();
    auto result = [](const std::string& client, int batch, const char* which, int value) {
        return std::pair<std::string, std::string>(
            "kordavo/" + client + "/mixer1/result",
            "{\"schema\":1,\"client\":\"" + client + "\",\"batch\":" + std::to_string(batch) + ",\"which\":\"" + which +
                "\",\"text\":\"" + std::to_string(value) + "°/6s\",\"value\":" + std::to_string(value) +
                ",\"seconds\":6,\"time\":\"2026-12-16T14:03:07+01:00\",\"taken\":true}");
    };
    ASSERT_TRUE(Publish({result("m1", 7, "T1", 42), result("m1", 7, "T2", 43), result("m2", 7, "T1", 44),
                         result("m1", 7, "T1", 99), BatchMessage("m1", MakeRecord(1))}));
    AwaitBatches(1);  // published after the results, on the same session: they are in before it

    const auto lines = Query(
        "SELECT client || ' ' || batch || ' ' || which || ' ' || text || ' ' || value || ' ' || "
        "seconds || ' ' || taken || ' ' || extract(epoch FROM time) FROM results ORDER BY 1");
    EXPECT_EQ(lines, (std::vector<std::string>{"m1 7 T1 42°/6s 42 6 true 1797426187.000000",
                                               "m1 7 T2 43°/6s 43 6 true 1797426187.000000",
                                               "m2 7 T1 44°/6s 44 6 true 1797426187.000000"}))
        << CollectorLog();
}

TEST_F(CollectTest, DatabaseRestartedMidStreamKeepsEveryRecordOnce) {
    StartCollector();
    ASSERT_TRUE(Publish(Batches("mixer-a", 1, 15)));
    AwaitBatches(15);
    postgres_.Stop();
    ASSERT_TRUE(Publish(Batches("mixer-a", 16, 30)));
    // Back only once the collector met it gone, however late its turn came.
    ASSERT_TRUE(e2e::WaitFor([&] { return CollectorLog().find("lost the database") != std::string::npos; },
                             std::chrono::seconds(60)))
        << CollectorLog();
    postgres_.Start();
    ASSERT_TRUE(Publish(Batches("mixer-a", 31, 45)));

    EXPECT_EQ(Keys(AwaitBatches(45)), KeyRange("mixer-a", 1, 45)) << CollectorLog();
    const std::string log = CollectorLog();
    EXPECT_NE(log.find("lost the database"), std::string::npos) << log;
    EXPECT_NE(log.find("the database is back"), std::string::npos) << log;
}

TEST_F(CollectTest, CollectorAwayMeanwhileGetsEverythingOnItsReturn) {
    StartCollector();
    KillCollector();
    ASSERT_TRUE(Publish(Batches("mixer-a", 1, 10)));
    StartCollector();
    EXPECT_EQ(Keys(AwaitBatches(10)), KeyRange("mixer-a", 1, 10)) << CollectorLog();
    // The schema there at the second start is no news.
    EXPECT_EQ(CollectorLog().find("NOTICE"), std::string::npos) << CollectorLog();
}

TEST_F(CollectTest, MessageThatIsNoRecordIsLeftOutAndTheStreamGoesOn) {
    StartCollector();
    std::string otherSchema = BatchPayload("m", MakeRecord(1));
    otherSchema.replace(otherSchema.find("\"schema\":2"), 10, "\"schema\":3");
    ASSERT_TRUE(Publish({{"kordavo/m/mixer1/batch", "not json"},
                         {"kordavo/m/mixer1/batch", otherSchema},
                         {"kordavo/m/mixer1/batch", "{\"schema\":1,\"client\":\"m\",\"id\":1}"},
                         BatchMessage("m", MakeRecord(2))}));
    EXPECT_EQ(Keys(AwaitBatches(1)), KeyRange("m", 2, 2));
    const std::string log = CollectorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n') - 2, 3) << log;  // connected, subscribed, three left out
    EXPECT_NE(log.find("left out a message on kordavo/m/mixer1/batch: schema 3, not 1 to 2"), std::string::npos) << log;
}

TEST_F(CollectTest, ALaterRevisionReplacesTheRecordAnEarlierOrTheSameOneChangesNothing) {
    StartCollector();
    const archive::TBatchRecord first = MakeRecord(1);
    archive::TBatchRecord later = MakeRecord(1, 50);  // a T3 taken after the discharge, the curve grown
    later.revision = 2;
    later.results[archive::T3] = archive::TResult{"35°/90s", 35, 90, true};
    archive::TBatchRecord sameRevision = later;
    sameRevision.recipe = "R99";
    sameRevision.steps.clear();
    archive::TBatchRecord earlier = MakeRecord(1, 10);
    earlier.recipe = "R0";
    ASSERT_TRUE(Publish({BatchMessage("m", first),
                         BatchMessage("m", later),
                         BatchMessage("m", later),
                         BatchMessage("m", sameRevision),
                         BatchMessage("m", earlier),
                         {"kordavo/m/mixer1/batch", AsSchemaOne(BatchPayload("m", MakeRecord(2)))},
                         BatchMessage("m", MakeRecord(3))}));
    ASSERT_EQ(Keys(AwaitBatches(3)), KeyRange("m", 1, 3)) << CollectorLog();

    plantdb::TPgStore store(postgres_.ConnInfo());
    EXPECT_EQ(archive::RecordJson(*store.Batch("m", 1), true), archive::RecordJson(later, true));
    EXPECT_EQ(archive::RecordJson(*store.Batch("m", 2), true), archive::RecordJson(MakeRecord(2), true));
    // Each acknowledged: the link never cut, nothing rejected.
    const std::string log = CollectorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;  // connected, subscribed

    // What kordavo-batches reads from the database: the later T3 in the list and in the counts.
    const auto batches = [&](const std::string& command) {
        const auto out = dir_ / (command + ".out");
        const pid_t pid = e2e::Start(
            {KORDAVO_BATCHES_BIN, command, "--database", conninfoFile_.string(), "--format", "csv"}, {}, out);
        EXPECT_EQ(e2e::WaitExit(pid, std::chrono::seconds(30)), 0);
        return testsupport::ReadFile(out);
    };
    const std::string list = batches("list");
    EXPECT_NE(list.find("35°/90s"), std::string::npos) << list;
    // One group of three batches: its header line, then its line.
    std::istringstream stats(batches("stats"));
    std::map<std::string, std::string> counts;
    std::string header, values;
    std::getline(stats, header);
    std::getline(stats, values);
    std::istringstream names(header), numbers(values);
    for (std::string name, number; std::getline(names, name, ',') && std::getline(numbers, number, ',');)
        counts[name] = number;
    EXPECT_EQ(counts["batches"], "3") << header << "\n" << values;
    EXPECT_EQ(counts["t3_count"], "1") << header << "\n" << values;
}

// A record or a result that comes again (a broker's second delivery, an
// instrument's resend after a lost acknowledgement) is no fault and changes
// nothing, not even when it was received.
TEST_F(CollectTest, ARecordOrResultDeliveredAgainChangesNothingAndIsNoFault) {
    StartCollector();
    std::string result = archive::ResultJson(MakeRecord(1), archive::T1);
    result.insert(result.size() - 1, ",\"client\":\"m\"");
    const Messages once = {BatchMessage("m", MakeRecord(1)), {"kordavo/m/mixer1/result", result}};
    ASSERT_TRUE(Publish(once));
    AwaitBatches(1);  // the result, published before, is in too
    const std::string received =
        "SELECT b.received || ' ' || r.received FROM batches b JOIN results r ON r.client = b.client AND r.batch = "
        "b.id";
    const std::vector<std::string> first = Query(received);
    ASSERT_EQ(first.size(), 1u);

    Messages again = once;
    again.push_back(BatchMessage("m", MakeRecord(2)));  // in after the copies
    ASSERT_TRUE(Publish(again));
    EXPECT_EQ(Keys(AwaitBatches(2)), KeyRange("m", 1, 2));
    EXPECT_EQ(Query(received), first);
    EXPECT_EQ(Query("SELECT count(*) FROM rejected"), std::vector<std::string>{"0"});
    const std::string log = CollectorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;  // connected, subscribed
}

}  // namespace
}  // namespace collecttests
