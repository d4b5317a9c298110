// The plant link's cost per call beside a plain copy of the same bytes.
#include "cli.h"
#include "plantlink/libsh.h"
#include "plantlink/memsh/plantstore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// Sets up a store with one variable of each measured size. The process id in the name keeps two
// runs at the same time from using the same one.
struct Plant {
    Plant() {
        const std::string name = "/kordavo-bench-" + std::to_string(getpid());
        setenv("MEMSH_STORE", name.c_str(), 1);
        store = memsh::PlantStore::Create();
        flag = store->Define("GI_Mixer1_on", 1);
        number = store->Define("G_Mixer1_Consistency_Display", 8);
        text = store->Define("W_Consistency_T1", 64);
        MemShOpen("bench");
        // The link's identifiers are those of the names in this order.
        for (const char* name : {"GI_Mixer1_on", "G_Mixer1_Consistency_Display", "W_Consistency_T1"})
            MemShGetIdentVarName(name);
    }
    // This body runs before the members are destroyed, so the link is closed and the store's name
    // removed while store still holds its object.
    ~Plant() {
        MemShClose();
        memsh::PlantStore::Remove();
    }
    std::unique_ptr<memsh::PlantStore> store;
    int32_t flag, number, text;
};

// Built on the first call. The benchmarks call it before their loops, so the set-up is not timed.
Plant& ThePlant() {
    static Plant plant;
    return plant;
}

// 1 gives the flag, 8 the number, and any other size the 64-byte text.
int32_t IdentOfSize(int64_t size) {
    Plant& p = ThePlant();
    return size == 1 ? p.flag : size == 8 ? p.number : p.text;
}

void BM_MemShReadVar(benchmark::State& state) {
    const int32_t ident = IdentOfSize(state.range(0));
    // Holds the largest Arg, 64; a larger one needs a larger buffer here and below.
    alignas(8) char buffer[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(MemShReadVar(ident, buffer));
        // Makes the compiler treat memory as read, so the copy into buffer is not optimised away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemShReadVar)->Arg(1)->Arg(8)->Arg(64);

void BM_MemcpyFromMapping(benchmark::State& state) {
    const int32_t ident = IdentOfSize(state.range(0));
    // Identifiers count from 1 and the table from 0: identifier 1 is table[0].
    const auto& slot = ThePlant().store->Raw().table[ident - 1];
    const size_t size = static_cast<size_t>(state.range(0));
    alignas(8) char buffer[64];
    for (auto _ : state) {
        std::memcpy(buffer, const_cast<std::atomic<uint64_t>*>(slot.data), size);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFromMapping)->Arg(1)->Arg(8)->Arg(64);

void BM_MemShWriteVarResult(benchmark::State& state) {
    const int32_t ident = ThePlant().text;
    // Nine bytes of UTF-8 text (the degree sign takes two) and the terminating zero.
    const char result[] = "123\xC2\xB0/45s";
    for (auto _ : state) benchmark::DoNotOptimize(MemShWriteVar(ident, result));
}
BENCHMARK(BM_MemShWriteVarResult);

void BM_MemcpyResultIntoMapping(benchmark::State& state) {
    auto& slot = ThePlant().store->Raw().table[ThePlant().text - 1];
    const char result[] = "123\xC2\xB0/45s";
    for (auto _ : state) {
        // sizeof counts the terminating zero, so 10 bytes are copied.
        std::memcpy(static_cast<void*>(slot.data), result, sizeof result);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyResultIntoMapping);

}  // namespace

KORDAVO_BENCHMARK_MAIN(
    "usage: bench_plantlink [OPTIONS]\nThe plant link's cost per call beside a plain copy of the same bytes.\n")
