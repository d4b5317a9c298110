/*
 * Runs the collector program against a test's own broker and database, and makes the batch records
 * and messages to feed it. A record from MakeRecord becomes a payload and then a message;
 * StartCollector launches the program and waits for its log, and AwaitBatches or Query read what
 * reached the database. The process id in collector_ links starting, stopping and the destructor,
 * and is -1 once an exit has been waited for.
 */
#include "tests/collect/fixture.h"

#include "archive/recordjson.h"
#include "tests/e2e/process.h"
#include "tests/support/batchrecord.h"

#include <libpq-fe.h>

#include <chrono>
#include <thread>

#include <signal.h>

namespace collecttests {

// Everything follows from id and nSteps, so a test can build the same record again to compare. Id
// 1 gives class 2, order 4711 and recipe "R12 Körnung"; starts lie ten minutes apart and a batch
// lasts 312.4 s, so none overlap.
archive::TBatchRecord MakeRecord(int64_t id, int nSteps) {
    archive::TBatchRecord r = testsupport::FinishedBatch();
    r.id = id;
    r.start = {1797422587000 + id * 600000, 60};
    r.end = archive::TWallTime{r.start.utcMs + 312400, 60};
    r.batchClass = int32_t(1 + id % 4);
    r.order = "471" + std::to_string(id % 3);
    r.recipe = id % 2 ? "R12 Körnung" : "R7";
    r.state = "fertig";
    r.volume = "2,5 m³";
    r.results[archive::T1] = archive::TResult{"42°/6s", 42, 6, true};
    r.results[archive::T2] = archive::TResult{"38°/45s", 38, 45, id % 2 == 0};
    r.results[archive::T3].reset();
    r.steps.clear();
    r.ticks.clear();
    for (int i = 0; i < nSteps; ++i) {
        // Values stay within 20 to 79: for id 1 and i = 2, 75 % 60 = 15 gives 35.
        r.steps.push_back({uint32_t(i * 1000 + 7), int32_t(20 + (i * 37 + id) % 60)});
        r.ticks.push_back({uint32_t(i * 1000 + 7), 0.1f * float(i) + 12.345f});
    }
    return r;
}

std::string BatchPayload(const std::string& client, const archive::TBatchRecord& record) {
    archive::TJsonWriter json;
    archive::RecordMembers(json.BeginObject(), record, true);
    return json.Key("client").String(client).EndObject().Take();
}

std::pair<std::string, std::string> BatchMessage(const std::string& client, const archive::TBatchRecord& record) {
    return {"kordavo/" + client + "/mixer1/batch", BatchPayload(client, record)};
}

// Edits the text itself, so the payload must have exactly this spelling, with chartFull false and
// revision 1. A text not found fails the test.
std::string AsSchemaOne(std::string payload) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"schema\":2", "\"schema\":1"},
                                   {",\"chartFull\":false,\"revision\":1", ""}}) {
        const size_t at = payload.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // replace would throw at npos.
        if (at != std::string::npos) payload.replace(at, from.size(), to);
    }
    return payload;
}

CollectTest::CollectTest() { testsupport::WriteFile(conninfoFile_, postgres_.ConnInfo() + "\n"); }

CollectTest::~CollectTest() {
    // kill with -1 would signal every process it may reach.
    if (collector_ > 0) {
        kill(collector_, SIGTERM);
        e2e::WaitExit(collector_, std::chrono::seconds(10));
    }
}

void CollectTest::StartCollector(const std::vector<std::string>& more, const std::string& until) {
    // A new log for each start, so a restart cannot find the awaited text in an earlier one.
    const auto log = dir_ / ("collect" + std::to_string(++starts_) + ".log");
    std::vector<std::string> command = launcher_;
    command.insert(command.end(), {KORDAVO_COLLECT_BIN, "--broker", broker_.Address(), "--client-id", "collect-test",
                                   "--conninfo-file", conninfoFile_.string()});
    command.insert(command.end(), more.begin(), more.end());
    collector_ = e2e::Start(command, {}, log);
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(log) && testsupport::ReadFile(log).find(until) != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After about 10 s. collector_ stays set, so the destructor still stops the process.
    FAIL() << "kordavo-collect's log did not say '" << until << "':\n" << CollectorLog();
}

void CollectTest::KillCollector() {
    kill(collector_, SIGKILL);
    e2e::WaitExit(collector_, std::chrono::seconds(10));
    collector_ = -1;
}

std::optional<int> CollectTest::AwaitCollectorExit() {
    const auto code = e2e::WaitExit(collector_, std::chrono::seconds(30));
    collector_ = -1;
    return code;
}

// Polls for about 30 s, then returns what there is, which may be fewer than count: the caller
// checks the size.
std::vector<plantdb::TClientRecord> CollectTest::AwaitBatches(size_t count) {
    std::vector<plantdb::TClientRecord> batches;
    for (int i = 0; i < 600; ++i) {
        try {
            batches = plantdb::TPgStore(postgres_.ConnInfo()).Batches({});
        } catch (const plantdb::TPgError&) {  // the schema is not made yet
        }
        if (batches.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return batches;
}

std::string CollectTest::CollectorLog() const {
    std::string text;
    for (int i = 1; i <= starts_; ++i) text += testsupport::ReadFile(dir_ / ("collect" + std::to_string(i) + ".log"));
    return text;
}

// One string per row, its cells joined by "|", as in "1|R7". A NULL reads as an empty cell, and a
// command without a result set gives no rows.
std::vector<std::string> CollectTest::Query(const std::string& sql) const {
    PGconn* conn = PQconnectdb(postgres_.ConnInfo().c_str());
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(conn);
    std::vector<std::string> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        std::string line;
        for (int column = 0; column < PQnfields(result); ++column)
            line += (column ? "|" : "") + std::string(PQgetvalue(result, row, column));
        rows.push_back(line);
    }
    PQclear(result);
    PQfinish(conn);
    return rows;
}

}  // namespace collecttests
