// What kordavo-collect spends reading one message before PostgreSQL sees
// it: a busy year's batch record of two minutes (2,400 ticks, 600 chart
// steps, about 48 kB of JSON), and a result.
#include "archive/jsonwriter.h"
#include "archive/recordjson.h"
#include "busyyear.h"
#include "cli.h"
#include "tools/collect/message.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// A message as the instrument publishes it, with the client that sent it.
std::string WithClient(const std::string& json) {
    return archive::TJsonWriter().BeginObject().Members(json, 0).Key("client").String("mixer-1").EndObject().Take();
}

void BM_ParseBatchRecord(benchmark::State& state) {
    std::mt19937_64 rng(19);
    const archive::TBatchRecord r = bench::YearBatch(7, 100, 1797422587000, rng);
    const std::string payload = WithClient(archive::RecordJson(r, true));
    for (auto _ : state) benchmark::DoNotOptimize(collect::ParseMessage("kordavo/pc/mixer1/batch", payload));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_ParseBatchRecord);

void BM_ParseResult(benchmark::State& state) {
    std::mt19937_64 rng(19);
    const archive::TBatchRecord r = bench::YearBatch(7, 100, 1797422587000, rng);
    const auto which = archive::Which(
        std::find_if(r.results.begin(), r.results.end(), [](const auto& result) { return result.has_value(); }) -
        r.results.begin());
    const std::string payload = WithClient(archive::ResultJson(r, which));
    for (auto _ : state) benchmark::DoNotOptimize(collect::ParseMessage("kordavo/pc/mixer1/result", payload));
}
BENCHMARK(BM_ParseResult);

}  // namespace

KORDAVO_BENCHMARK_MAIN(
    "usage: bench_collect [OPTIONS]\nWhat kordavo-collect spends reading one message before PostgreSQL sees it.\n")
