// The flush of an outbox after the broker was away: 10,000 finished batch
// records (two-minute curves) waiting, a broker that comes back, the wall
// time until the broker acknowledged the last of them.
#include "archive/store.h"
#include "busyyear.h"
#include "cli.h"
#include "publish/publisher.h"
#include "tests/support/broker.h"
#include "tests/support/support.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

constexpr int64_t kRecords = 10'000;

void BM_OutboxFlush(benchmark::State& state) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "batches.db";
    {
        auto store = archive::TStore::OpenForWriting(file);
        std::mt19937_64 rng(19);
        for (int64_t n = 0; n < kRecords; ++n) {
            archive::TBatchRecord r = bench::YearBatch(n, kRecords, 1'797'000'000'000, rng);
            r.results = {};  // the records only
            store->Save(r);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(archive::TStore::OpenForWriting(file)->Handle(), "UPDATE outbox SET sent = 0", nullptr, nullptr,
                     nullptr);
        testsupport::Broker broker;
        state.ResumeTiming();
        publish::TPublisher publisher({"127.0.0.1", broker.port(), "bench", "kordavo/bench/mixer1", "", "", ""}, file);
        while (publisher.Acknowledged() < uint64_t(kRecords)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.PauseTiming();
        publisher.Stop();
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(double(kRecords), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OutboxFlush)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

KORDAVO_BENCHMARK_MAIN(
    "usage: bench_publish [OPTIONS]\nThe flush of 10,000 waiting batch records to a broker that comes back.\n")
