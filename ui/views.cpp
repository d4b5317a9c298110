// The dial and chart views, the settings panel's width and the hide chord.
#include "ui/form1.h"

namespace ui {

namespace {

constexpr int KEY_C = 67;
constexpr int KEY_O = 79;
constexpr int CHORD_HELD_MS = 1000;
constexpr int CHORD_POLL_MS = 100;

}  // namespace

void TForm1::MeasureClick(QObject* /*Sender*/) {
    Measure->setEnabled(false);
    Graph->setEnabled(true);
    STUPNICE(ROZSAH);
    LabelKonz->show();
    Image1->hide();
    Image2->show();
    SetClientWidth(DIALWIDTH);
}

void TForm1::GraphClick(QObject* /*Sender*/) {
    Graph->setEnabled(false);
    Measure->setEnabled(true);
    LabelKonz->hide();
    Image2->hide();
    Image1->show();
    SetClientWidth(CHARTWIDTH);
}

void TForm1::LevelClick(QObject* /*Sender*/) {
    if (Level->Tag == 0) {
        SetClientWidth(MAXWIDTHFORM1 + 10);
        Level->Tag = 1;
        Level->SetCaption("Save");
        return;
    }
    Level->Tag = 0;
    Level->SetCaption("Level");
    SetClientWidth(CHARTWIDTH);
    SaveSliders();
}

void TForm1::Timer2Timer(QObject* /*Sender*/) {
    if (!(keys_.KeyDown(KEY_C) && keys_.KeyDown(KEY_O))) {
        Timer2.SetInterval(CHORD_POLL_MS);
        return;
    }
    Timer2.SetInterval(CHORD_HELD_MS);
    if (x() < PARKED - 1) {
        Timer2.Tag = x();
        move(PARKED, y());
    } else {
        move(Timer2.Tag, y());
    }
}

}  // namespace ui
