// The instrument's one window.
#pragma once

#include "monitor/chart.h"
#include "toolkit/timage.h"
#include "toolkit/tlabel.h"
#include "toolkit/ttimer.h"

#include <QWidget>

#include <cstdint>

class QCloseEvent;

namespace ui {

class TForm1 : public QWidget {
public:
    // Designed client size; the views set the width at run time.
    static constexpr int DESIGNWIDTH = 797;
    static constexpr int DESIGNHEIGHT = 203;

    // Builds the window and runs FormCreate.
    TForm1();
    // Runs FormDestroy.
    ~TForm1() override;

    void FormCreate(QObject* Sender);
    void on_quit_timer(QObject* Sender);
    void FormDestroy(QObject* Sender);

    int32_t Rozsah() const { return ROZSAH; }

    // The dial on Image2 for the window's range.
    void STUPNICE(int32_t ROZ);
    void RUKA(double UDAJ);

    // Controls of the window's design; the window owns them.
    toolkit::TImage* Image1;     // time chart
    toolkit::TImage* Image2;     // analogue dial
    toolkit::TLabel* LabelKonz;  // the dial's value
    // The measurement and hide-chord timers.
    toolkit::TTimer Timer1{this, 50};
    toolkit::TTimer Timer2{this, 100};
    toolkit::TTimer* quit_timer = nullptr;

    monitor::TChart Chart;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int32_t ROZSAH = 0;
    // The range the dial falls back to when the configured one is not above 0.
    static constexpr int32_t DEFAULTRANGE = 100;
};

}  // namespace ui
