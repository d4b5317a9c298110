// Messages kordavo-collect cannot store for what they hold: kept in the
// table rejected and acknowledged, with one line, while the messages behind
// them flow on; a row stored by --replay once its cause is mended.
#include "tests/collect/fixture.h"

#include "archive/recordjson.h"
#include "tests/e2e/process.h"

#include <algorithm>

namespace collecttests {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

// N letters that do not compress: an index entry cannot hold them.
std::string Incompressible(size_t n) {
    std::string text;
    // A fixed seed gives the same text on each run, so a failure can be repeated. It must not be
    // zero: shifts and xors of zero stay zero, and the text would be nothing but the letter a,
    // which compresses well.
    uint32_t x = 2463534242;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        text += char('a' + x % 26);
    }
    return text;
}

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // The byte is taken as unsigned char: where char is signed, 0xff would shift to a negative
    // index. As it is, 0xff gives "ff", in the lower case that encode(payload, 'hex') returns, so
    // the two can be compared as strings.
    for (const unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 15]};
    return out;
}

// Counts occurrences of the part, not lines: two on one line count twice. Only with "\n" as the
// part is the result the number of finished lines.
size_t Lines(const std::string& log, const std::string& part) {
    size_t count = 0;
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++count;
    return count;
}

// Only the first occurrence is replaced. If the text sought is absent the test is marked failed
// but runs on with the text unchanged, since replace at npos would throw. That failure shows that
// the JSON is no longer written the way a case expects.
std::string With(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Good records are sent between the bad ones, so one run shows both halves: each bad message ends
// up as a row with its client, reason and exact bytes, and none of them holds up the record behind
// it.
TEST_F(CollectTest, WhatCannotBeStoredIsKeptAsRejectedAndTheStreamFlowsOn) {
    StartCollector();
    struct TCase {
        const char* name;
        std::string payload;
        const char* client;  // as the row keeps it
        const char* reason;  // a part of it
    };
    archive::TBatchRecord longOrder = MakeRecord(1);
    longOrder.order = Incompressible(9000);
    const std::string good = BatchPayload("m", MakeRecord(2));
    // The expected client is empty where none could be read from the payload or where the client
    // itself holds the NUL. The other rows keep "m", although their message was refused.
    const std::vector<TCase> cases = {
        {"an order code too long for its index", BatchPayload("m", longOrder), "m", "index row requires"},
        {"a text holding a NUL", With(good, "\"state\":\"fertig\"", "\"state\":\"abc\\u0000def\""), "m",
         "\"state\" holds a NUL character"},
        {"a client holding a NUL", With(good, "\"client\":\"m\"", "\"client\":\"m\\u0000x\""), "",
         "\"client\" holds a NUL character"},
        {"not JSON, not even UTF-8", "\xff\xfe{", "", "not JSON"},
        {"a newer schema", With(good, "\"schema\":2", "\"schema\":3"), "m", "schema 3, not 1 to 2"},
    };
    // Each one followed by a record that is stored.
    Messages messages;
    // The good records take the ids 10 to 14, clear of the 1 and 2 used in the bad payloads. The
    // last message published is a good one, so once all five are stored the bad ones before it
    // have had their turn.
    for (size_t i = 0; i < cases.size(); ++i)
        messages.insert(messages.end(),
                        {{"kordavo/m/mixer1/batch", cases[i].payload}, BatchMessage("m", MakeRecord(int64_t(10 + i)))});
    ASSERT_TRUE(Publish(messages));

    EXPECT_EQ(AwaitBatches(cases.size()).size(), cases.size()) << CollectorLog();
    // A null client is read as an empty string. The payload is fetched as hex because one case is
    // not valid UTF-8 and could not come back as text. The order by id is what lets row i be held
    // against case i.
    const auto rows =
        Query("SELECT coalesce(client, ''), topic, reason, encode(payload, 'hex') FROM rejected ORDER BY id");
    ASSERT_EQ(rows.size(), cases.size()) << CollectorLog();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(rows[i].starts_with(std::string(cases[i].client) + "|kordavo/m/mixer1/batch|")) << rows[i];
        EXPECT_NE(rows[i].find(cases[i].reason), std::string::npos) << rows[i];
        // The failure text is cut short because the payload with the 9000 letters alone makes more
        // than 18,000 hex digits.
        EXPECT_TRUE(rows[i].ends_with("|" + Hex(cases[i].payload))) << rows[i].substr(0, 200);
    }
    // One line each, and the link never cut.
    const std::string log = CollectorLog();
    EXPECT_EQ(Lines(log, "; kept as rejected row "), cases.size()) << log;
    // With five cases that is 7 lines. A lost and renewed connection would add lines of its own,
    // so the exact count also shows that the link held.
    EXPECT_EQ(Lines(log, "\n"), 2 + cases.size()) << log;  // connected, subscribed
}

std::pair<std::string, std::string> ResultMessage(const archive::TBatchRecord& record, archive::Which which) {
    std::string result = archive::ResultJson(record, which);
    // The client goes in just before the closing brace, so the JSON must end in that brace with
    // nothing behind it, and must already hold a member for the comma to follow.
    result.insert(result.size() - 1, ",\"client\":\"m\"");
    return {"kordavo/m/mixer1/result", result};
}

// An instrument whose ids started again (its archive replaced while it was
// off) sends another batch under an identity the database holds: kept as
// rejected, not taken for the one there nor put in its place; the one there
// still takes its own later revision and its copies.
TEST_F(CollectTest, AnotherBatchUnderAnIdentityTheDatabaseHoldsIsKeptAsRejected) {
    StartCollector();
    archive::TBatchRecord held = MakeRecord(7);
    archive::TBatchRecord notTaken = held;
    notTaken.results[archive::T1]->taken = false;
    archive::TBatchRecord revised = held;
    revised.revision = 2;
    revised.results[archive::T3] = archive::TResult{"-3°/15s", -3, 15, true};
    archive::TBatchRecord other = MakeRecord(7);
    // One day later in milliseconds. The id and the client stay the same, so the start and the T1
    // value are what set this batch apart from the one held.
    other.start.utcMs += 86'400'000;
    other.results[archive::T1]->value = 50;
    archive::TBatchRecord otherRevised = other;
    // Revision 3 is above the 2 that the held batch has reached by then. A rule that simply let
    // the higher revision win would overwrite the held batch here.
    otherRevised.revision = 3;
    struct TCase {
        const char* name;
        std::pair<std::string, std::string> message;
        std::string reason;  // of its rejected row; empty: stored, or a copy
    };
    const std::string there = "batch 7 of m already holds another batch (started " + archive::IsoText(held.start) + ")";
    // The order matters: the held batch reaches revision 2 before the other batch 7 arrives, and
    // the next batch comes last, so its arrival in the database means the eight messages before it
    // were dealt with.
    const std::vector<TCase> cases = {
        {"the batch", BatchMessage("m", held), ""},
        {"its T1, not yet taken by the plant", ResultMessage(notTaken, archive::T1), ""},
        {"the batch again", BatchMessage("m", held), ""},
        {"its T1 again, taken", ResultMessage(held, archive::T1), ""},
        {"its later revision", BatchMessage("m", revised), ""},
        {"another batch 7", BatchMessage("m", other), there},
        {"its revision, later than the one there", BatchMessage("m", otherRevised), there},
        {"its T1", ResultMessage(other, archive::T1), "T1 of batch 7 of m already holds another result (42°/6s)"},
        {"the next batch", BatchMessage("m", MakeRecord(8)), ""},
    };
    Messages messages;
    for (const TCase& c : cases) messages.push_back(c.message);
    ASSERT_TRUE(Publish(messages));

    const auto batches = AwaitBatches(2);
    ASSERT_EQ(batches.size(), 2u) << CollectorLog();
    EXPECT_EQ(batches[0].record.start.utcMs, held.start.utcMs);
    EXPECT_EQ(batches[0].record.revision, 2);
    // Still 42, not the 50 of the other batch, and a single row although T1 was sent several
    // times.
    EXPECT_EQ(Query("SELECT value FROM results WHERE batch = 7 AND which = 'T1'"), std::vector<std::string>{"42"});
    // The expected rows come from the same table of cases, in publishing order, and the reason is
    // compared in full here, not by a part of it.
    std::vector<std::string> expected;
    for (const TCase& c : cases)
        if (!c.reason.empty()) expected.push_back(c.message.first + "|" + c.reason + "|" + Hex(c.message.second));
    EXPECT_EQ(Query("SELECT topic, reason, encode(payload, 'hex') FROM rejected ORDER BY id"), expected)
        << CollectorLog();
    const std::string log = CollectorLog();
    EXPECT_EQ(Lines(log, "; kept as rejected row "), expected.size()) << log;
    EXPECT_EQ(Lines(log, "\n"), 2 + expected.size()) << log;  // connected, subscribed

    // Replayed once the batch there has an id of its own, as the man page says.
    const auto replay = [&](const std::string& id) {
        const auto out = dir_ / ("replay" + id + ".out");
        const pid_t pid =
            e2e::Start({KORDAVO_COLLECT_BIN, "--conninfo-file", conninfoFile_.string(), "--replay", id}, {}, out);
        const auto code = e2e::WaitExit(pid, std::chrono::seconds(30));
        return std::pair(code, testsupport::ReadFile(out));
    };
    const auto ids = Query("SELECT id FROM rejected ORDER BY id");
    ASSERT_EQ(ids.size(), 3u);
    // Nothing has changed in the database yet, so the replay has to fail for the same reason as
    // the first time.
    const auto [refusedCode, refused] = replay(ids[0]);
    EXPECT_EQ(refusedCode, 1);
    EXPECT_NE(refused.find("still cannot be stored: " + there), std::string::npos) << refused;
    // Both tables change in one transaction. If the results stayed under batch 7, the old T1 of 42
    // would still be there when the other batch's T1 of 50 is replayed.
    Query(
        "BEGIN; UPDATE batches SET id = 1007 WHERE client = 'm' AND id = 7; "
        "UPDATE results SET batch = 1007 WHERE client = 'm' AND batch = 7; COMMIT");
    // Replayed in the order they came: the other batch, its revision 3, then its T1. Batch 7
    // therefore ends at revision 3 with the value 50, while the one moved to 1007 keeps revision 2
    // and 42.
    for (const std::string& id : ids) EXPECT_EQ(replay(id).first, 0) << id;
    EXPECT_EQ(Query("SELECT id, start_ms, revision FROM batches ORDER BY id"),
              (std::vector<std::string>{"7|" + std::to_string(other.start.utcMs) + "|3",
                                        "8|" + std::to_string(MakeRecord(8).start.utcMs) + "|1",
                                        "1007|" + std::to_string(held.start.utcMs) + "|2"}));
    EXPECT_EQ(Query("SELECT batch, value FROM results WHERE which = 'T1' ORDER BY batch"),
              (std::vector<std::string>{"7|50", "1007|42"}));
}

TEST_F(CollectTest, WhatAWideFilterBringsBesideBatchesAndResultsIsLeftOutSaidOnce) {
    StartCollector({"--filter", "kordavo/#"});
    // Consistency is sent twice but may be reported only once. The batch comes last, so when it is
    // stored the three messages before it have been seen.
    ASSERT_TRUE(Publish({{"kordavo/m/mixer1/status", "{\"stage\":2}"},
                         {"kordavo/m/mixer1/consistency", "{\"value\":40}"},
                         {"kordavo/m/mixer1/consistency", "{\"value\":41}"},
                         BatchMessage("m", MakeRecord(1))}));
    EXPECT_EQ(AwaitBatches(1).size(), 1u) << CollectorLog();
    EXPECT_TRUE(Query("SELECT 1 FROM rejected").empty());
    const std::string log = CollectorLog();
    EXPECT_EQ(Lines(log, "left out the messages on kordavo/m/mixer1/status"), 1u) << log;
    EXPECT_EQ(Lines(log, "left out the messages on kordavo/m/mixer1/consistency"), 1u) << log;
    EXPECT_EQ(Lines(log, "\n"), 4u) << log;  // connected, subscribed, one a topic
}

TEST_F(CollectTest, AMessageThatKeepsTimingOutIsRejectedAtItsThirdTry) {
    // Written before the collector starts, so that its sessions carry the limit of 200 ms. The
    // trigger below sleeps 60 s, far beyond it, so each insert of the slow recipe is cancelled.
    testsupport::WriteFile(conninfoFile_, postgres_.ConnInfo() + " options='-c statement_timeout=200'\n");
    StartCollector();
    // The sequence counts the tries: its steps are kept when a statement fails.
    Query(
        "CREATE SEQUENCE tries; "
        "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.recipe = 'slow' THEN PERFORM nextval('tries'); PERFORM pg_sleep(60); END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER slow BEFORE INSERT ON batches FOR EACH ROW EXECUTE FUNCTION slow()");
    archive::TBatchRecord slow = MakeRecord(1);
    slow.recipe = "slow";
    ASSERT_TRUE(Publish({BatchMessage("m", slow), BatchMessage("m", MakeRecord(2))}));

    ASSERT_TRUE(e2e::WaitFor([&] { return !Query("SELECT 1 FROM rejected").empty(); }, std::chrono::seconds(60)))
        << CollectorLog();
    const auto batches = AwaitBatches(1);
    ASSERT_EQ(batches.size(), 1u) << CollectorLog();
    EXPECT_EQ(batches[0].record.id, 2);
    // The sequence starts at 1, so a last value of 3 means the insert was tried exactly three
    // times and not again after the row was rejected.
    EXPECT_EQ(Query("SELECT last_value FROM tries"), std::vector<std::string>{"3"});
    const auto rows = Query("SELECT client, reason FROM rejected");
    ASSERT_EQ(rows.size(), 1u) << CollectorLog();
    EXPECT_NE(rows[0].find("statement timeout"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("(3 tries)"), std::string::npos) << rows[0];
    const std::string log = CollectorLog();
    // The first two failures are logged as tries that will be followed by another; the third shows
    // up as the count in the row's reason.
    EXPECT_NE(log.find("(1 of 3 tries)"), std::string::npos) << log;
    EXPECT_NE(log.find("(2 of 3 tries)"), std::string::npos) << log;
}

TEST_F(CollectTest, ARejectedRowIsStoredByReplayOnceItsCauseIsMended) {
    StartCollector();
    // Added while no batch is stored, so the constraint itself is accepted. It stands for a cause
    // that lies in the database, not in the message, and that can be removed later.
    Query("ALTER TABLE batches ADD CONSTRAINT no_r99 CHECK (recipe <> 'R99')");
    archive::TBatchRecord r99 = MakeRecord(1);
    r99.recipe = "R99";
    ASSERT_TRUE(Publish({BatchMessage("m", r99), BatchMessage("m", MakeRecord(2))}));
    ASSERT_EQ(AwaitBatches(1).size(), 1u) << CollectorLog();
    const auto ids = Query("SELECT id FROM rejected");
    ASSERT_EQ(ids.size(), 1u) << CollectorLog();

    // The man page's commands, word for word but for the file's path.
    const std::string conninfo = conninfoFile_.string();
    // Runs through bash because the command substitution has to drop the comment lines of the
    // conninfo file and hand the rest to psql as one argument.
    const auto list = [&](const char* name) {
        const auto out = dir_ / name;
        const pid_t psql = e2e::Start({"bash", "-c",
                                       "psql \"$(grep -v '^#' " + conninfo +
                                           ")\" -c 'SELECT id, client, topic, received, reason FROM rejected ORDER BY "
                                           "id'"},
                                      {}, out);
        EXPECT_EQ(e2e::WaitExit(psql, std::chrono::seconds(30)), 0);
        return testsupport::ReadFile(out);
    };
    const auto replay = [&](const char* name) {
        const auto out = dir_ / name;
        const pid_t pid = e2e::Start({KORDAVO_COLLECT_BIN, "--conninfo-file", conninfo, "--replay", ids[0]}, {}, out);
        const auto code = e2e::WaitExit(pid, std::chrono::seconds(30));
        return std::pair(code, testsupport::ReadFile(out));
    };
    EXPECT_NE(list("before.out").find("kordavo/m/mixer1/batch"), std::string::npos);
    const auto [refusedCode, refused] = replay("refused.out");
    EXPECT_EQ(refusedCode, 1);
    EXPECT_TRUE(refused.starts_with("kordavo-collect: rejected row " + ids[0] +
                                    " (kordavo/m/mixer1/batch) still cannot be stored: database: ERROR: new row"))
        << refused;
    // A failed replay must leave the row in place under the same id, or the message would be lost
    // and the next replay would have nothing to find.
    EXPECT_EQ(Query("SELECT id FROM rejected"), ids);

    Query("ALTER TABLE batches DROP CONSTRAINT no_r99");
    EXPECT_EQ(replay("stored.out"),
              std::pair(std::optional(0), "kordavo-collect: rejected row " + ids[0] +
                                              " (kordavo/m/mixer1/batch) stored; the row is removed\n"));
    // Read straight from the database, so that the check does not rest on what the replay printed.
    // Comparing the whole record as JSON also catches a field lost on the way through the rejected
    // row.
    const auto stored = plantdb::TPgStore(postgres_.ConnInfo()).Batch("m", 1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(archive::RecordJson(*stored, true), archive::RecordJson(r99, true));
    EXPECT_EQ(list("after.out").find("kordavo/m/mixer1/batch"), std::string::npos);
    // The row went with the successful replay, so replaying the same id again stores nothing twice
    // and ends with exit code 1.
    EXPECT_EQ(replay("gone.out"), std::pair(std::optional(1), "kordavo-collect: no rejected row " + ids[0] + "\n"));
}

}  // namespace
}  // namespace collecttests
