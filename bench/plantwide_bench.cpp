// kordavo-batches on the plant-wide database of a busy year: COUNT batches
// of the year (bench/busyyear.h, curves and all) shared by CLIENTS
// instruments, each numbering its own from 1, saved through the store's own
// path (TPgStore::Save, the collector's) by four connections at once, into
// a PostgreSQL of its own as the tests start it. Then, each after a run that
// warms the caches, as the median [lowest-highest] of RUNS:
//   show         kordavo-batches show ID --curve --database FILE --client C,
//                the whole process, of a batch in the middle of the year
//   window       the history window from the database's opening to the
//                year's list shown, offscreen, in this process
//   follow       one look of the window's follow once the year is in (each
//                batch received as it ended) and one batch more came: the
//                mark (LastChange) and the batches changed after the last
//   build/bench_plantwide [COUNT [CLIENTS [RUNS]]]    (default 150000 2 7)
// Loading is not measured; its commits wait for no flush to disk
// (synchronous_commit off), which changes nothing that is read.
#include "busyyear.h"
#include "cli.h"
#include "plantdb/pgstore.h"
#include "tests/e2e/process.h"
#include "tests/support/postgres.h"
#include "tests/support/support.h"
#include "toolkit/core/wallclock.h"
#include "tools/batches/historywindow.h"

#include <libpq-fe.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Client(int64_t n) { return "mixer-" + std::to_string(n); }

// Batches NUMBER = FIRST, FIRST + STEP, ... below COUNT, batch NUMBER of
// instrument NUMBER % CLIENTS as its id NUMBER / CLIENTS + 1.
void Fill(const std::string& conninfo, int64_t first, int64_t step, int64_t count, int clients, int64_t endUtcMs) {
    plantdb::TPgStore store(conninfo + " options='-c synchronous_commit=off'");
    for (int64_t number = first; number < count; number += step) {
        std::mt19937_64 rng(static_cast<uint64_t>(number));
        archive::TClientRecord batch{Client(number % clients), bench::YearBatch(number, count, endUtcMs, rng)};
        batch.record.id = number / clients + 1;
        store.Save(batch);
    }
}

// RUNS timings of BODY after one that warms, in milliseconds: "median [lowest-highest] ms".
std::string Timed(int runs, const std::function<void()>& body) {
    body();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto begin = Clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    std::sort(ms.begin(), ms.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.1f ms [%.1f-%.1f]", ms[ms.size() / 2], ms.front(), ms.back());
    return text;
}

constexpr char kUsage[] =
    "usage: bench_plantwide [COUNT [CLIENTS [RUNS]]]    (default 150000 2 7)\n"
    "kordavo-batches show --curve and the history window on the plant-wide\n"
    "database of a busy year.\n";

}  // namespace

int main(int argc, char** argv) {
    if (auto code = bench::Answered(argc, argv, kUsage)) return *code;
    const auto arg = [&](int n, int64_t otherwise) { return argc > n ? std::atoll(argv[n]) : otherwise; };
    const int64_t count = arg(1, 150000);
    const int clients = static_cast<int>(arg(2, 2)), runs = static_cast<int>(arg(3, 7));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    testsupport::TPostgres postgres;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "conninfo", postgres.ConnInfo());
    plantdb::TPgStore store(postgres.ConnInfo());
    store.Migrate();
    const int64_t endUtcMs = toolkit::UtcMsNow();
    const auto begin = Clock::now();
    std::vector<std::thread> fillers;
    for (int t = 0; t < 4; ++t) fillers.emplace_back(Fill, postgres.ConnInfo(), t, 4, count, clients, endUtcMs);
    for (std::thread& t : fillers) t.join();
    std::printf("loaded %lld batches of %d instruments in %.1f s\n", static_cast<long long>(count), clients,
                std::chrono::duration<double>(Clock::now() - begin).count());
    std::fflush(stdout);

    const std::string id = std::to_string(count / clients / 2);
    const std::vector<std::string> show = {KORDAVO_BATCHES_BIN,         "show",     id,       "--curve", "--database",
                                           (dir / "conninfo").string(), "--client", Client(0)};
    std::printf("show %s --curve --database --client %s: %s\n", id.c_str(), Client(0).c_str(),
                Timed(runs, [&] {
                    std::filesystem::remove(dir / "show.txt");  // its answer alone, not appended
                    if (e2e::WaitExit(e2e::Start(show, {}, dir / "show.txt"), std::chrono::seconds(60)) != 0)
                        std::fprintf(stderr, "show failed: %s\n", testsupport::ReadFile(dir / "show.txt").c_str());
                }).c_str());
    const std::string shown = testsupport::ReadFile(dir / "show.txt");
    std::printf("  (%zd lines)\n", std::count(shown.begin(), shown.end(), '\n'));
    std::fflush(stdout);

    size_t rows = 0;
    std::printf("the window shows the year's list: %s\n",
                Timed(std::min(runs, 3), [&] {
                    batches::THistoryWindow window(std::make_unique<plantdb::TPgStore>(postgres.ConnInfo()), {});
                    window.show();
                    QApplication::processEvents();
                    rows = static_cast<size_t>(window.Model().rowCount());
                }).c_str());
    std::printf("  (%zu rows)\n", rows);

    // The year as it was collected, each batch received as it ended; then
    // one batch more, just now: what a look of the follow reads.
    PGconn* conn = PQconnectdb(postgres.ConnInfo().c_str());
    PQclear(PQexec(conn, "UPDATE batches SET received = to_timestamp(coalesce(end_ms, start_ms) / 1000.0)"));
    PQclear(PQexec(conn, "VACUUM ANALYZE batches"));
    PQfinish(conn);
    const int64_t mark = store.LastChange();
    std::mt19937_64 rng(static_cast<uint64_t>(count));
    store.Save({Client(0), bench::YearBatch(count, count, endUtcMs, rng)});
    size_t changed = 0;
    const std::string poll = Timed(runs, [&] {
        store.LastChange();
        changed = store.BatchesChanged({}, mark).size();
    });
    std::printf("a look of the follow (the mark, and the batches changed after the last): %s, %zu batches\n",
                poll.c_str(), changed);
    return 0;
}
