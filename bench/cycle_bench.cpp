// One measurement tick (plant reads, needle, chart step) beside one full
// drawing of the dial: what the inverting needle erase saves. Two ticks: one
// where the needle moves every time, and one of a real batch, where the
// display follows the plant's ramps one unit a tick and then stands. After
// the runs a summary gives how many ticks one full dial drawing costs.
#include "archive/keeper.h"
#include "batch.h"
#include "cli.h"
#include "dial/dial.h"
#include "monitor/batchevents.h"
#include "monitor/cycle.h"
#include "monitor/fanout.h"
#include "plantlink/libsh.h"
#include "plantlink/memsh/plantstore.h"
#include "plantlink/plantvars.h"
#include "publish/publisher.h"
#include "tests/support/broker.h"
#include "tests/support/cyclewindow.h"
#include "tests/support/plant.h"
#include "tests/support/runstate.h"
#include "tests/support/support.h"
#include "toolkit/core/osservices.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

constexpr uint32_t kTickMs = 50;

// The tests' stand-in window with the dial drawn as the window draws it;
// it keeps nothing that grows.
class Window : public testsupport::CycleWindow {
public:
    Window() {
        keep = false;
        time1 = 6;
        time2 = 15;
    }
    toolkit::TImage* dialImage = new toolkit::TImage(&widget, 0, 0, 205, 177);
    toolkit::TLabel* label = new toolkit::TLabel(&widget, 88, 136, 50, 13);

    void RUKA(double v) override { dial::RUKA(*dialImage, *label, 100, v); }
};

// A plant store of its own with the mixer on, the instrument linked to it,
// and the dial drawn.
class Plant {
public:
    Plant() {
        testsupport::ResetRunState();
        store_ = testsupport::MakePlantStore();
        testsupport::LinkPlant();
        Set(plantlink::NAMEMIXER1ON, uint8_t{1});
        dial::STUPNICE(*window.dialImage, 100);
        window.chart.K_GRID(true);
    }
    ~Plant() {
        MemShClose();
        memsh::PlantStore::Remove();
    }
    template <class T>
    void Set(const char* name, T value) {
        store_->Put(store_->Ident(name), &value, sizeof value);
    }

    Window window;

private:
    testsupport::PrivateStoreName storeName_;
    std::unique_ptr<memsh::PlantStore> store_;
};

void BM_Timer1Timer(benchmark::State& state) {
    Plant plant;
    int n = 0;
    for (auto _ : state) {
        // The plant's value swings, so the needle moves every tick; the
        // chart starts again before it is full, so every fourth tick steps.
        plant.Set(plantlink::NAMECONSISTENCYDISPLAY, (n / 100) % 2 ? 20.0 : 90.0);
        if (plant.window.timer.Tag > 380) plant.window.timer.Tag = 0;
        monitor::Timer1Timer(plant.window);
        ++n;
    }
}
BENCHMARK(BM_Timer1Timer);

// Ticks of batches back to back (batch.h): the needle moves while the value
// ramps and stands while it holds; each batch starts the chart afresh and
// hands its results to the plant.
void BatchTicks(benchmark::State& state, testsupport::FakeOs& clock, Plant& plant) {
    for (auto _ : state) {
        const double seconds = clock.tick / 1000.0;
        plant.Set(plantlink::NAMECONSISTENCYDEGREE, bench::BatchCode(seconds));
        plant.Set(plantlink::NAMECONSISTENCYDISPLAY, bench::BatchConsistency(seconds));
        monitor::Timer1Timer(plant.window);
        clock.tick += kTickMs;
    }
}

void BM_Timer1Timer_Batch(benchmark::State& state) {
    // The plant's clock: every tick is 50 ms later, so that batch times, the
    // control times included, count as in a run.
    testsupport::FakeOs clock;
    toolkit::ScopedOs os(clock);
    Plant plant;
    BatchTicks(state, clock, plant);
}
BENCHMARK(BM_Timer1Timer_Batch);

// The same with every batch kept in an archive. Saving: the archive's
// writer saves every checkpoint, here every 100 ticks of a benchmark that
// runs a tick in about a microsecond and a half instead of 50 ms, so the
// writer works thousands of times as often as in a run and its work, on
// the other core, weighs on the tick; process time counts it in. Held: the
// writer cannot write (its folder is a file) and waits an hour between
// attempts, so what is measured is the tick's own work for the archive:
// keeping the curve and handing copies of the record over.
void BM_Timer1Timer_BatchArchived(benchmark::State& state) {
    const bool saving = state.range(0) != 0;
    testsupport::FakeOs clock;
    toolkit::ScopedOs os(clock);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "file", "");
    archive::TArchiveSettings settings;
    settings.path = saving ? dir / "batches.db" : dir / "file" / "batches.db";
    settings.retryEvery = std::chrono::hours(1);
    Plant plant;
    {
        archive::TKeeper batches(
            settings, [] { return 100; }, [&clock] { return 1'797'000'000'000 + int64_t{clock.tick}; });
        batches.Drain();
        monitor::SetBatchEvents(&batches);
        BatchTicks(state, clock, plant);
        monitor::SetBatchEvents(nullptr);
    }
}
BENCHMARK(BM_Timer1Timer_BatchArchived)->ArgName("saving")->Arg(0);
BENCHMARK(BM_Timer1Timer_BatchArchived)->ArgName("saving")->Arg(1);
BENCHMARK(BM_Timer1Timer_BatchArchived)->ArgName("saving")->Arg(1)->MeasureProcessCPUTime();

// The same archived batch also published to a broker of its own: the
// consistency once a second, the results and records from the outbox.
// Saving as above; held, the outbox stays empty and what is measured is
// what publishing adds to the tick: the consistency handed over.
void BM_Timer1Timer_BatchPublished(benchmark::State& state) {
    const bool saving = state.range(0) != 0;
    testsupport::FakeOs clock;
    toolkit::ScopedOs os(clock);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "file", "");
    testsupport::Broker broker;
    archive::TArchiveSettings settings;
    settings.path = saving ? dir / "batches.db" : dir / "file" / "batches.db";
    settings.retryEvery = std::chrono::hours(1);
    publish::TPublishSettings publishing{"127.0.0.1", broker.port(), "bench", "kordavo/bench/mixer1", "", "", ""};
    Plant plant;
    {
        archive::TKeeper batches(
            settings, [] { return 100; }, [&clock] { return 1'797'000'000'000 + int64_t{clock.tick}; });
        publish::TPublisher publisher(publishing, settings.path);
        monitor::TFanOut both({&batches, &publisher});
        monitor::SetBatchEvents(&both);
        BatchTicks(state, clock, plant);
        monitor::SetBatchEvents(nullptr);
    }
}
BENCHMARK(BM_Timer1Timer_BatchPublished)->ArgName("saving")->Arg(0);
BENCHMARK(BM_Timer1Timer_BatchPublished)->ArgName("saving")->Arg(1);
BENCHMARK(BM_Timer1Timer_BatchPublished)->ArgName("saving")->Arg(1)->MeasureProcessCPUTime();

// What the tick pays the publisher, as in a run: the publisher's thread
// asleep between two ticks, and the tick's own CPU time for the call alone
// (a thread's CPU clock read around it: about 2 us of it is the two
// readings). "not due": 19 ticks of a second; "looked for": the
// consistency of the second, handed over as the thread is about to look
// for it (here it is due every tick, so each falls into that look);
// "woken": one the thread is woken for, the first of a batch or one that
// came late.
void BM_PublisherTicked(benchmark::State& state) {
    const int handOver = int(state.range(0));  // 0 not due, 1 looked for, 2 woken
    testsupport::FakeOs clock;
    toolkit::ScopedOs os(clock);
    testsupport::Broker broker;
    publish::TPublishSettings publishing{"127.0.0.1", broker.port(), "bench", "kordavo/bench/mixer1", "", "", ""};
    publish::TPublishTiming timing;
    if (handOver == 1) timing.consistencyEvery = std::chrono::milliseconds(0);
    publish::TPublisher publisher(publishing, "", timing);
    while (!publisher.Connected()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    publisher.Ticked(0, 0, true, 41.5, 40);
    const auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (handOver == 2) clock.tick += 1000;
        const double before = threadSeconds();
        publisher.Ticked(0, 0, true, 41.5, 40);
        state.SetIterationTime(threadSeconds() - before);
    }
}
BENCHMARK(BM_PublisherTicked)->ArgName("handover")->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(2000);

void BM_STUPNICE(benchmark::State& state) {
    QWidget widget;
    toolkit::TImage image(&widget, 0, 0, 205, 177);
    for (auto _ : state) dial::STUPNICE(image, static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_STUPNICE)->Arg(100)->Arg(1001);

// The console's report, and the CPU time per iteration of every benchmark
// (the mean where there are repetitions) for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    // In colour on a terminal only, as the library's own console report.
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type != Run::RT_Iteration && !mean) continue;
            const std::string& args = run.run_name.args;
            seconds[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> seconds;
};

// How many ticks one full drawing of the default dial (range 100) costs.
void Summary(const std::map<std::string, double>& seconds) {
    const auto dial = seconds.find("BM_STUPNICE/100");
    if (dial == seconds.end()) return;
    std::printf("\nfull dial drawing (BM_STUPNICE/100) against one tick, same run (CPU time):\n");
    for (const char* tick : {"BM_Timer1Timer", "BM_Timer1Timer_Batch"}) {
        const auto found = seconds.find(tick);
        if (found == seconds.end() || found->second <= 0) continue;
        std::printf("  %-22s %9.0f ns  a tick is %6.1f x cheaper\n", tick, found->second * 1e9,
                    dial->second / found->second);
    }
    std::printf("  %-22s %9.0f ns\n", dial->first.c_str(), dial->second * 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    if (auto code = bench::Answered(argc, argv,
                                    "usage: bench_cycle [OPTIONS]\n"
                                    "One measurement tick beside one full drawing of the dial.\n",
                                    benchmark::PrintDefaultHelp))
        return *code;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Summary(reporter.seconds);
    benchmark::Shutdown();
    return 0;
}
