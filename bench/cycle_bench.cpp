// One measurement tick (plant reads, needle, chart step) beside one full
// drawing of the dial: what the inverting needle erase saves.
#include "dial/dial.h"
#include "monitor/cycle.h"
#include "plantlink/libsh.h"
#include "plantlink/memsh/plantstore.h"
#include "plantlink/plantvars.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

class Window : public monitor::TCycleWindow {
public:
    QWidget widget;
    toolkit::TImage* chartImage = new toolkit::TImage(&widget, 2, 0, 384, 177);
    toolkit::TImage* dialImage = new toolkit::TImage(&widget, 0, 0, 205, 177);
    toolkit::TLabel* label = new toolkit::TLabel(&widget, 88, 136, 50, 13);
    toolkit::TTimer timer{&widget, 50};
    monitor::TChart chart{*chartImage, timer};

    bool Visible() const override { return true; }
    void SetVisible(bool) override {}
    void SetCaption(const std::string&) override {}
    int32_t TimeControl1() const override { return 10; }
    int32_t TimeControl2() const override { return 20; }
    void RUKA(double v) override { dial::RUKA(*dialImage, *label, 100, v); }
    monitor::TChart& Chart() override { return chart; }
};

void BM_Timer1Timer(benchmark::State& state) {
    const std::string name = "/kordavo-bench-cycle-" + std::to_string(getpid());
    setenv("MEMSH_STORE", name.c_str(), 1);
    auto store = memsh::PlantStore::Create();
    for (const auto& v : plantlink::RESOLUTIONORDER) store->Define(v.name, v.size);
    MemShOpen("bench");
    for (const auto& v : plantlink::RESOLUTIONORDER) *v.ident = MemShGetIdentVarName(v.name);
    const uint8_t on = 1;
    store->Put(store->Ident(plantlink::NAMEMIXER1ON), &on, 1);

    Window window;
    dial::STUPNICE(*window.dialImage, 100);
    window.chart.K_GRID(true);
    const int32_t display = store->Ident(plantlink::NAMECONSISTENCYDISPLAY);
    int n = 0;
    for (auto _ : state) {
        // The plant's value swings, so the needle moves every tick; the
        // chart starts again before it is full, so every fourth tick steps.
        const double value = (n / 100) % 2 ? 20.0 : 90.0;
        store->Put(display, &value, sizeof value);
        if (window.timer.Tag > 380) window.timer.Tag = 0;
        monitor::Timer1Timer(window);
        ++n;
    }
    MemShClose();
    memsh::PlantStore::Remove();
}
BENCHMARK(BM_Timer1Timer);

void BM_STUPNICE(benchmark::State& state) {
    QWidget widget;
    toolkit::TImage image(&widget, 0, 0, 205, 177);
    for (auto _ : state) dial::STUPNICE(image, static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_STUPNICE)->Arg(100)->Arg(1001);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
