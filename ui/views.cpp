// The dial and chart views, the settings panel's width and the hide chord.
#include "ui/form1.h"

namespace ui {

namespace {

constexpr int kKeyC = 67;
constexpr int kKeyO = 79;
constexpr int kChordHeldMs = 1000;
constexpr int kChordPollMs = 100;

}  // namespace

void TForm1::ShowDial() {
    STUPNICE(ROZSAH);
    LabelKonz->show();
    Image1->hide();
    Image2->show();
    SetClientWidth(kDialWidth);
}

void TForm1::MeasureClick(QObject* /*Sender*/) {
    // The button of the view on display stays disabled, so only the other view can be chosen.
    Measure->setEnabled(false);
    Graph->setEnabled(true);
    ShowDial();
}

void TForm1::GraphClick(QObject* /*Sender*/) {
    Graph->setEnabled(false);
    Measure->setEnabled(true);
    LabelKonz->hide();
    Image2->hide();
    Image1->show();
    SetClientWidth(kChartWidth);
}

void TForm1::LevelClick(QObject* /*Sender*/) {
    // Tag holds the panel state between clicks: 0 is closed, 1 is open with the button acting as
    // Save.
    if (Level->Tag == 0) {
        SetClientWidth(MAXWIDTHFORM1 + 10);
        Level->Tag = 1;
        Level->SetCaption("Save");
        return;
    }
    Level->Tag = 0;
    Level->SetCaption("Level");
    SetClientWidth(kChartWidth);
    SaveSliders();
}

void TForm1::Timer2Timer(QObject* /*Sender*/) {
    if (!(keys_.KeyDown(kKeyC) && keys_.KeyDown(kKeyO))) {
        Timer2.SetInterval(kChordPollMs);
        return;
    }
    // The slower interval lets a chord kept down toggle about once a second, not on each 100 ms
    // poll.
    Timer2.SetInterval(kChordHeldMs);
    if (x() < kParked - 1) {
        // Keep the current x before move() overwrites it; the next chord restores the window from
        // Tag.
        Timer2.Tag = x();
        move(kParked, y());
    } else {
        move(Timer2.Tag, y());
    }
}

}  // namespace ui
