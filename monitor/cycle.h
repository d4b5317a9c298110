// The measurement cycle: every 50 ms it reads the plant, shows or hides the
// window with the mixer, follows the plant's consistency with the displayed
// value, turns the needle, advances the chart and records the three results
// of a batch: T1 and T3 at the control times, T2 at discharge.
#pragma once

#include "monitor/chart.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace monitor {

// A plant read that fails tick after tick: its first failure is logged, the
// repeats are counted and summed up once a minute, and the first success
// after them is logged, so that a long failure cannot fill the disk.
struct TReadFailures {
    uint8_t status = 0;     // of the failing reads; 0 while reads succeed
    uint32_t logged = 0;    // tick count when a line about them was last written
    uint32_t repeated = 0;  // failures since that line
};

// The cycle's state; all zero, false or empty at program start.
struct TCycle {
    uint8_t SK = 0;                      // batch code of this tick; 255 when its read failed
    bool START = false;                  // a batch started and no code 0 seen since
    bool VYPUST = false;                 // T2 of the last started batch still to record
    bool ZAPIS1 = false;                 // T1 still to record
    bool ZAPIS2 = false;                 // T3 still to record
    uint32_t STARTTIME = 0;              // tick count at the batch start
    uint32_t MIXTIME = 0;                // whole seconds since STARTTIME
    int64_t lastStep = -1;               // MIXTIME of the last chart step or full-chart tick; -1 at start
    int32_t KONZISTENCE = 0;             // the displayed consistency
    std::string CONSI1, CONSI2, CONSI3;  // the results, as handed to the plant
    uint8_t CD = 0;                      // result of the last plant call
    int32_t SUDA = 0;                    // ticks towards the next chart step
    // The plant's value could not be shown (not a number, or beyond 32 bits)
    // and the display holds; logged once per stretch.
    bool holding = false;
    // Texts for T1, T2 and T3 whose write the plant refused: written again
    // at the end of every tick until it takes them, so no result is lost.
    std::array<std::optional<std::string>, 3> unsent;
    // The three reads of every tick: batch code, mixer flag, consistency.
    std::array<TReadFailures, 3> readFailures;
};

extern TCycle theCycle;

// What the cycle needs of the main window.
class TCycleWindow {
public:
    virtual ~TCycleWindow() = default;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetCaption(const std::string& caption) = 0;  // UTF-8
    virtual int32_t TimeControl1() const = 0;                 // position of TrackBar6
    virtual int32_t TimeControl2() const = 0;                 // position of TrackBar7
    virtual void RUKA(double UDAJ) = 0;
    virtual TChart& Chart() = 0;
};

// The result text: value, degree sign, "/", seconds, "s".
std::string ResultText(int32_t KONZISTENCE, uint32_t MIXTIME);

// One tick.
void Timer1Timer(TCycleWindow& Form);

// A slider moved: the chart shows that slider's mark, and the cycle waits
// for the plant's idle code before it starts a batch again.
void SliderMoved();

}  // namespace monitor
