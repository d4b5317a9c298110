// The threshold and control-time sliders: their change handler, their
// restore at window creation and their save.
#include "ui/form1.h"

#include "kordavo_u/kordavo_u.h"
#include "toolkit/core/inifile.h"

#include <algorithm>

namespace ui {

using kordavo_u::SKONZ;

namespace {

// A stored value as a slider position, clamped as the slider clamps it.
int Clamped(int64_t position, int max) { return static_cast<int>(std::clamp<int64_t>(position, 0, max)); }

}  // namespace

void TForm1::TrackBar1Change(QObject* Sender) {
    auto* bar = static_cast<toolkit::TTrackBar*>(Sender);
    const int SK = bar->Tag;
    if (SK >= 1 && SK <= 5) SKONZ[SK] = bar->Max() - bar->Position();
    monitor::SliderMoved();
    chart_.ResetPosition();
    chart_.SliderChart(SK, bar->Position());
}

void TForm1::RestoreSliders() {
    const auto bars = ThresholdBars();
    for (int n = 1; n <= 5; ++n) {
        toolkit::TTrackBar* bar = bars[static_cast<size_t>(n - 1)];
        bar->SetPosition(Clamped(int64_t{bar->Max()} - SKONZ[n], bar->Max()));
    }
    TrackBar6->SetPosition(Clamped(kordavo_u::TIMECONTROL1, TrackBar6->Max()));
    TrackBar7->SetPosition(Clamped(kordavo_u::TIMECONTROL2, TrackBar7->Max()));
}

void TForm1::SaveSliders() {
    toolkit::TIniFile ini(kordavo_u::INIFILENAME);
    const auto bars = ThresholdBars();
    for (int n = 1; n <= 5; ++n) {
        const toolkit::TTrackBar* bar = bars[static_cast<size_t>(n - 1)];
        ini.WriteInteger("S_Consistency", "S" + std::to_string(n), bar->Max() - bar->Position());
    }
    ini.WriteInteger("S_Consistency", "TimeControl1", TrackBar6->Position());
    ini.WriteInteger("S_Consistency", "TimeControl2", TrackBar7->Position());
    kordavo_u::SaveIni(ini);
}

}  // namespace ui
