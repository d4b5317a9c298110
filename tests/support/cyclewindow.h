// A stand-in for the window the measurement cycle drives.
#pragma once

#include "monitor/chart.h"
#include "monitor/cycle.h"
#include "toolkit/timage.h"
#include "toolkit/ttimer.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// What the cycle sees of the window: whether it is shown, the two control
// times it is set to and a real chart on a widget of its own (never shown).
// It keeps the captions and needle values the cycle gives it unless KEEP is
// off: a long run keeps nothing that grows.
class CycleWindow : public monitor::TCycleWindow {
public:
    bool visible = false;
    int32_t time1 = 10, time2 = 10;
    bool keep = true;
    std::vector<std::string> captions;
    std::vector<double> needle;
    QWidget widget;
    toolkit::TImage* image = new toolkit::TImage(&widget, 2, 0, 384, 177);
    toolkit::TTimer timer{&widget, 50};
    monitor::TChart chart{*image, timer};

    bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    void SetCaption(const std::string& c) override {
        if (keep) captions.push_back(c);
    }
    int32_t TimeControl1() const override { return time1; }
    int32_t TimeControl2() const override { return time2; }
    void RUKA(double v) override {
        if (keep) needle.push_back(v);
    }
    monitor::TChart& Chart() override { return chart; }
};

}  // namespace testsupport
