// The history window over the busy year (bench/busyyear.h): from opening the
// archive to the window shown with the year's list, and with a recipe's
// control chart, offscreen. The year:
// KORDAVO_ARCHIVE_YEAR names it (bench/archive-run makes it and passes it on).
#include "archive/store.h"
#include "cli.h"
#include "tools/batches/historywindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>

namespace {

void HistoryWindowShowsTheYear(benchmark::State& state) {
    const char* year = std::getenv("KORDAVO_ARCHIVE_YEAR");
    if (!year) return state.SkipWithError("KORDAVO_ARCHIVE_YEAR names no archive");
    for (auto _ : state) {
        batches::THistoryWindow window(archive::TStore::OpenForReading(year), {});
        window.show();
        QApplication::processEvents();
    }
}
BENCHMARK(HistoryWindowShowsTheYear)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with a recipe's year (recipe 1, 3,750 batches) and its T1
// control chart tab shown.
void HistoryWindowShowsARecipesControlChart(benchmark::State& state) {
    const char* year = std::getenv("KORDAVO_ARCHIVE_YEAR");
    if (!year) return state.SkipWithError("KORDAVO_ARCHIVE_YEAR names no archive");
    for (auto _ : state) {
        batches::THistoryWindow window(archive::TStore::OpenForReading(year), {"", "", "1", "", ""});
        window.findChild<QTabWidget*>()->setCurrentWidget(&window.Control());
        window.show();
        QApplication::processEvents();
        if (!window.Control().Chart()) return state.SkipWithError("recipe 1 has no T1 control chart");
    }
}
BENCHMARK(HistoryWindowShowsARecipesControlChart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (auto code = bench::Answered(argc, argv,
                                    "usage: bench_history [OPTIONS]\n"
                                    "The history window over the busy year KORDAVO_ARCHIVE_YEAR names.\n",
                                    benchmark::PrintDefaultHelp))
        return *code;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
