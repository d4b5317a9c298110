// kordavo-collect's rate into PostgreSQL from a simulated fleet: INSTRUMENTS
// publishers (one MQTT client each, as many mixers) send RECORDS batch
// records of a busy year (2,400 ticks, 600 chart steps each) at once, and the
// clock runs until the database holds every one. With COLLECTORS above 1, as
// many kordavo-collect share the stream through a shared subscription, each
// with a session of its own.
//   build/bench_collect_fleet [RECORDS [INSTRUMENTS [COLLECTORS]]]    (default 5000 50 1)
// Its own PostgreSQL (fsync on) and Mosquitto, as the tests start them.
#include "archive/jsonwriter.h"
#include "archive/recordjson.h"
#include "busyyear.h"
#include "cli.h"
#include "tests/collect/publisher.h"
#include "tests/e2e/process.h"
#include "tests/support/broker.h"
#include "tests/support/postgres.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <libpq-fe.h>
#include <signal.h>

namespace {

using Clock = std::chrono::steady_clock;

int64_t Rows(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    PGresult* result = PQexec(conn, "SELECT count(*) FROM batches");
    const int64_t rows = PQresultStatus(result) == PGRES_TUPLES_OK ? std::atoll(PQgetvalue(result, 0, 0)) : -1;
    PQclear(result);
    PQfinish(conn);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto code = bench::Answered(argc, argv,
                                    "usage: bench_collect_fleet [RECORDS [INSTRUMENTS [COLLECTORS]]]"
                                    "    (default 5000 50 1)\n"
                                    "kordavo-collect's rate into PostgreSQL from a simulated fleet.\n"))
        return *code;
    const int64_t records = argc > 1 ? std::atoll(argv[1]) : 5000;
    const int instruments = argc > 2 ? std::atoi(argv[2]) : 50;
    const int collectors = argc > 3 ? std::atoi(argv[3]) : 1;
    testsupport::TPostgres postgres;
    testsupport::Broker broker;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "conninfo", postgres.ConnInfo());
    std::vector<pid_t> running;
    for (int c = 1; c <= collectors; ++c) {
        std::vector<std::string> command = {KORDAVO_COLLECT_BIN, "--broker",
                                            "127.0.0.1:" + std::to_string(broker.port()), "--conninfo-file",
                                            (dir / "conninfo").string()};
        if (collectors > 1)
            command.insert(command.end(), {"--client-id", "kordavo-collect-" + std::to_string(c), "--filter",
                                           "$share/kordavo-collect/kordavo/+/+/batch"});
        const std::filesystem::path log = dir / ("collect" + std::to_string(c) + ".log");
        running.push_back(e2e::Start(command, {}, log));
        for (int i = 0; testsupport::ReadFile(log).find("subscribed") == std::string::npos; ++i) {
            if (i == 1500) {
                std::fprintf(stderr, "kordavo-collect did not subscribe:\n%s", testsupport::ReadFile(log).c_str());
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Made before the clock starts: the instruments' side is not measured.
    std::vector<std::vector<std::pair<std::string, std::string>>> fleet(static_cast<size_t>(instruments));
    std::mt19937_64 rng(19);
    size_t bytes = 0;
    for (int64_t n = 0; n < records; ++n) {
        const int mixer = int(n % instruments);
        const std::string client = "mixer-" + std::to_string(mixer + 1);
        const archive::TBatchRecord r = bench::YearBatch(n, records, 1797422587000, rng);
        archive::TJsonWriter record;
        archive::RecordMembers(record.BeginObject(), r, true);
        std::string json = record.Key("client").String(client).EndObject().Take();
        bytes += json.size();
        fleet[size_t(mixer)].push_back({"kordavo/" + client + "/mixer1/batch", std::move(json)});
    }

    const Clock::time_point start = Clock::now();
    std::vector<std::thread> publishers;
    for (const auto& messages : fleet)
        publishers.emplace_back([&broker, &messages] { collecttests::Publish(broker.port(), messages); });
    for (std::thread& t : publishers) t.join();
    const double published = std::chrono::duration<double>(Clock::now() - start).count();
    int64_t rows = 0;
    // Gives up when the count stands still for 30 s: records lost.
    Clock::time_point progress = Clock::now();
    for (int64_t last = -1; (rows = Rows(postgres.ConnInfo())) < records; last = rows) {
        if (rows != last) progress = Clock::now();
        if (Clock::now() - progress > std::chrono::seconds(30)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double stored = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("%lld batch records (%.1f kB of JSON each) from %d instruments, %d collector(s)\n",
                static_cast<long long>(records), double(bytes) / double(records) / 1000, instruments, collectors);
    std::printf("published and acknowledged by the broker: %.2f s\n", published);
    std::printf("all in PostgreSQL:                        %.2f s  = %.0f records/s\n", stored,
                double(records) / stored);
    for (const pid_t collector : running) kill(collector, SIGTERM);
    for (const pid_t collector : running) e2e::WaitExit(collector, std::chrono::seconds(10));
    return rows == records ? 0 : 1;
}
