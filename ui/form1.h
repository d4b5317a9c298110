// The instrument's one window: the dial view, the chart view and the
// settings panel on one fixed layout whose width decides what is seen.
#pragma once

#include "monitor/chart.h"
#include "monitor/cycle.h"
#include "toolkit/core/keystate.h"
#include "toolkit/tbutton.h"
#include "toolkit/timage.h"
#include "toolkit/tlabel.h"
#include "toolkit/ttimer.h"
#include "toolkit/ttrackbar.h"
#include "ui/coefficients.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QCloseEvent;

namespace ui {

// The x just right of the coefficient table, set at window creation.
extern int32_t MAXWIDTHFORM1;

class TForm1 : public QWidget, public monitor::TCycleWindow {
public:
    static constexpr int kDesignWidth = 797;  // client area at design time
    static constexpr int kHeight = 203;
    static constexpr int kDialWidth = 205;
    static constexpr int kChartWidth = 395;
    static constexpr int kParked = 1024;  // where the hide chord parks the window

    // Builds the window and runs FormCreate. KEYS: the key state the hide
    // chord reads.
    explicit TForm1(const toolkit::KeyState& keys);
    // Runs FormDestroy.
    ~TForm1() override;

    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void on_quit_timer(QObject* Sender);
    // A stop asked for by the operating system (SIGTERM and the like).
    void on_stop_signal(const char* signalName);
    void MeasureClick(QObject* Sender);
    void GraphClick(QObject* Sender);
    void LevelClick(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void Timer2Timer(QObject* Sender);
    void TrackBar1Change(QObject* Sender);

    int32_t Rozsah() const { return ROZSAH; }
    int ClientWidth() const { return width(); }

    // The dial on Image2 for the window's range.
    void STUPNICE(int32_t ROZ);

    // What the measurement cycle uses.
    bool Visible() const override { return isVisible(); }
    void SetVisible(bool visible) override { setVisible(visible); }
    void SetCaption(const std::string& caption) override;
    int32_t TimeControl1() const override { return TrackBar6->Position(); }
    int32_t TimeControl2() const override { return TrackBar7->Position(); }
    void RUKA(double UDAJ) override;
    monitor::TChart& Chart() override { return chart_; }

    // Controls of the window's design; the window owns them.
    toolkit::TImage* Image1;     // time chart
    toolkit::TImage* Image2;     // analogue dial
    toolkit::TLabel* LabelKonz;  // the dial's value
    toolkit::TButton* Measure;
    toolkit::TButton* Graph;
    toolkit::TButton* Level;  // its Tag: the settings panel is open
    toolkit::TTrackBar* TrackBar1;
    toolkit::TTrackBar* TrackBar2;
    toolkit::TTrackBar* TrackBar3;
    toolkit::TTrackBar* TrackBar4;
    toolkit::TTrackBar* TrackBar5;
    toolkit::TTrackBar* TrackBar6;
    toolkit::TTrackBar* TrackBar7;
    toolkit::TStaticText* StaticText1;
    toolkit::TStaticText* StaticText2;
    toolkit::TStaticText* StaticText3;
    toolkit::TStaticText* StaticText4;
    toolkit::TStaticText* StaticText5;
    toolkit::TTimer Timer1{this, 50};   // measurement cycle
    toolkit::TTimer Timer2{this, 100};  // hide chord; its Tag: the x it remembers
    toolkit::TTimer* quit_timer = nullptr;

    // The coefficient table, made by FormCreate.
    TCoefficientTable& Coefficients() { return *coefficients_; }

    // The threshold sliders of S1 to S5, in order.
    std::array<toolkit::TTrackBar*, 5> ThresholdBars() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetClientWidth(int width);
    // The dial view: the dial drawn afresh for the window's range, the chart
    // hidden, the window as narrow as the dial.
    void ShowDial();
    void RestoreSliders();
    void SaveSliders();

    monitor::TChart chart_;
    std::unique_ptr<TCoefficientTable> coefficients_;
    const toolkit::KeyState& keys_;
    int32_t ROZSAH = 0;     // the dial's range
    int32_t gaugeMax_ = 0;  // the gauges' maximum: the configured range, not below 0
    // The range the dial falls back to when it cannot draw the configured one.
    static constexpr int32_t kDefaultRange = 100;
};

}  // namespace ui
