// Writes a synthetic archive of one busy year (bench/busyyear.h) for the
// archive's measurements, and says how much room it takes.
//   bench_make_archive PATH [COUNT [SEED [END]]]
//     COUNT batches (default 150000) over the 365 days before END (a UTC
//     date YYYY-MM-DD, default now), random draws from SEED (default 1).
//     PATH must not exist yet.
#include "archive/store.h"
#include "busyyear.h"
#include "cli.h"
#include "toolkit/core/wallclock.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

const char kUsage[] = "usage: bench_make_archive PATH [COUNT [SEED [END]]]\n";

int Usage() {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

bool ParseDate(const char* text, int64_t& utcMs) {
    std::tm tm{};
    const char* rest = strptime(text, "%Y-%m-%d", &tm);
    if (!rest || *rest) return false;
    utcMs = int64_t(timegm(&tm)) * 1000;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto code = bench::Answered(argc, argv, kUsage)) return *code;
    if (argc < 2 || argc > 5) return Usage();
    const std::filesystem::path path = argv[1];
    const int64_t count = argc > 2 ? std::atoll(argv[2]) : 150'000;
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    int64_t endMs = toolkit::UtcMsNow();
    if (count <= 0 || (argc > 4 && !ParseDate(argv[4], endMs))) return Usage();
    if (std::filesystem::exists(path)) {
        std::fprintf(stderr, "bench_make_archive: %s exists already\n", path.c_str());
        return 1;
    }
    try {
        auto store = archive::TStore::OpenForWriting(path);
        // A generator need not survive a power cut: no wait for the disk.
        sqlite3_exec(store->Handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        std::mt19937_64 rng(seed);
        const auto began = std::chrono::steady_clock::now();
        int64_t ticks = 0;
        for (int64_t n = 0; n < count; ++n) {
            const archive::TBatchRecord batch = bench::YearBatch(n, count, endMs, rng);
            ticks += int64_t(batch.ticks.size());
            store->Save(batch);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const int64_t bytes = store->DataBytes();
        const double perTwoMinutes = double(bytes) / (double(ticks) / 2400);
        std::printf("%lld batches (%.0f ticks a batch) in %.1f s\n", static_cast<long long>(count),
                    double(ticks) / double(count), seconds);
        std::printf("data %.1f MiB: %.2f KiB a batch, %.2f KiB a two-minute batch\n", double(bytes) / 1048576,
                    double(bytes) / double(count) / 1024, perTwoMinutes / 1024);
    } catch (const archive::TArchiveError& e) {
        std::fprintf(stderr, "bench_make_archive: %s\n", e.what());
        return 1;
    }
    return 0;
}
