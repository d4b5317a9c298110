// The archive's own costs for one two-minute batch of the busy year
// (bench/busyyear.h): saving it as the instrument does (one transaction,
// synchronous to the disk), encoding and decoding its curve, and listing one
// day of the year. The listing needs the year: KORDAVO_ARCHIVE_YEAR names it
// (bench/archive-run makes it and passes it on).
#include "archive/store.h"
#include "busyyear.h"
#include "cli.h"
#include "tests/support/support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace archive;

constexpr int64_t kYearEndMs = 1'797'379'200'000;  // 2026-12-16T00:00:00Z
constexpr int64_t kDayMs = 86'400'000;

// A discharged batch of the year: 2,400 ticks, 600 chart steps.
TBatchRecord TwoMinuteBatch() {
    std::mt19937_64 rng(1);
    for (int64_t n = 0;; ++n) {
        TBatchRecord batch = bench::YearBatch(n, 150'000, kYearEndMs, rng);
        if (batch.outcome == Outcome::Discharged) return batch;
    }
}

void SaveBatch(benchmark::State& state) {
    testsupport::TempDir dir;
    auto store = TStore::OpenForWriting(dir / "batches.db");
    TBatchRecord batch = TwoMinuteBatch();
    for (auto _ : state) {
        ++batch.id;
        store->Save(batch);
    }
}
BENCHMARK(SaveBatch)->Unit(benchmark::kMicrosecond);

void EncodeCurve(benchmark::State& state) {
    const TBatchRecord batch = TwoMinuteBatch();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string steps = EncodeSteps(batch.steps), ticks = EncodeTicks(batch.ticks);
        bytes = steps.size() + ticks.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(EncodeCurve)->Unit(benchmark::kMicrosecond);

void DecodeCurve(benchmark::State& state) {
    const TBatchRecord batch = TwoMinuteBatch();
    const std::string steps = EncodeSteps(batch.steps), ticks = EncodeTicks(batch.ticks);
    std::vector<TStep> outSteps;
    std::vector<TTick> outTicks;
    for (auto _ : state) {
        if (!DecodeSteps(steps, outSteps) || !DecodeTicks(ticks, outTicks)) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(outTicks.data());
    }
}
BENCHMARK(DecodeCurve)->Unit(benchmark::kMicrosecond);

void ListOneDay(benchmark::State& state) {
    const char* year = std::getenv("KORDAVO_ARCHIVE_YEAR");
    if (!year) {
        state.SkipWithError("KORDAVO_ARCHIVE_YEAR names no archive (bench/archive-run makes one)");
        return;
    }
    auto store = TStore::OpenForReading(year);
    // The year's last batch ends the day listed.
    TFilter day;
    day.untilUtcMs = store->Batch(store->LastId(), false)->start.utcMs + 1;
    day.sinceUtcMs = *day.untilUtcMs - kDayMs;
    size_t batches = 0;
    for (auto _ : state) batches = store->List(day).size();
    state.counters["batches"] = double(batches);
}
BENCHMARK(ListOneDay)->Unit(benchmark::kMillisecond);

}  // namespace

KORDAVO_BENCHMARK_MAIN(
    "usage: bench_archive [OPTIONS]\nThe archive's costs for one batch of the busy year; the listing reads the "
    "year\nKORDAVO_ARCHIVE_YEAR names (bench/archive-run).\n")
