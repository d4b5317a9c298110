// The instrument's one window.
#pragma once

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

    // The measurement and hide-chord timers.
    toolkit::TTimer Timer1{this, 50};
    toolkit::TTimer Timer2{this, 100};
    toolkit::TTimer* quit_timer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int32_t ROZSAH = 0;
};

}  // namespace ui
