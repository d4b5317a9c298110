#include "monitor/cycle.h"

#include "monitor/batchevents.h"

#include "kordavo_u/kordavo_u.h"
#include "plantlink/libsh.h"
#include "plantlink/plantvars.h"
#include "toolkit/core/osservices.h"
#include "toolkit/core/rounding.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace monitor {

using namespace plantlink;
using kordavo_u::LOGWRITE;

TCycle theCycle;

namespace {

TBatchEvents* theBatchEvents = nullptr;

constexpr uint8_t kIdle = 0;
constexpr uint8_t kDischarge = 128;
constexpr uint8_t kReadFailed = 255;
constexpr uint32_t kSummaryEveryMs = 60'000;

// The three reads of every tick, as TCycle::readFailures keeps them.
enum TickRead { Degree = 0, Mixer = 1, Display = 2 };

// Reads a plant variable into BUFFER of kDescriptorSize bytes, zeroed first:
// a variable the store defines smaller leaves zeroes, never old bytes.
void ReadZeroed(int32_t ident, void* buffer) {
    std::memset(buffer, 0, kDescriptorSize);
    theCycle.CD = static_cast<uint8_t>(MemShReadVar(ident, buffer));
}

std::string ReadError(uint8_t status, const char* name) {
    return "# Error MemShReadVar (" + std::to_string(status) + ") " + name;
}

// Logs the failures of a read that were counted and not yet written.
void SumUp(TReadFailures& f, const char* name, uint32_t now) {
    if (f.repeated != 0) LOGWRITE(ReadError(f.status, name) + " repeated " + std::to_string(f.repeated) + " times");
    f.repeated = 0;
    f.logged = now;
}

// The log of one read's outcome (TReadFailures).
void LogRead(TReadFailures& f, uint8_t status, const char* name) {
    if (status == 0 && f.status == 0) return;
    const uint32_t now = toolkit::Os().TickCount();
    if (status == f.status) {
        ++f.repeated;
        if (now - f.logged >= kSummaryEveryMs) SumUp(f, name, now);
        return;
    }
    if (f.status != 0) SumUp(f, name, now);
    if (status == 0) LOGWRITE(std::string("INFO: ") + name + " read again");
    else LOGWRITE(ReadError(status, name));
    f = TReadFailures{status, now, 0};
}

// Reads a plant variable of SIZE bytes; a failure is logged and the buffer
// keeps what it held. The read lands in a buffer of the largest size first:
// a store that defines the name larger must not write past BUFFER.
void ReadLogged(TickRead read, int32_t ident, void* buffer, size_t size, const char* name) {
    alignas(8) char whole[kDescriptorSize];
    ReadZeroed(ident, whole);
    if (theCycle.CD == 0) std::memcpy(buffer, whole, size);
    LogRead(theCycle.readFailures[read], theCycle.CD, name);
}

// The three result variables, T1, T2, T3.
enum Result { T1 = 0, T2 = 1, T3 = 2 };
const int32_t* const kResultIdent[3] = {&IDENTCONSISTENCY_T1, &IDENTCONSISTENCY_T2, &IDENTCONSISTENCY_T3};
const char* const kResultName[3] = {NAMECONSISTENCY_T1, NAMECONSISTENCY_T2, NAMECONSISTENCY_T3};

bool Send(Result r, const std::string& text) {
    theCycle.CD = static_cast<uint8_t>(MemShWriteVar(*kResultIdent[r], text.c_str()));
    return theCycle.CD == 0;
}

// Hands TEXT to the plant. A refused write is logged once and kept to be
// written again (Resend). A new text for a variable whose earlier one the
// plant has not yet taken drops the earlier one; the log names what was lost.
void Write(Result r, const std::string& text) {
    const std::optional<std::string> dropped = std::exchange(theCycle.unsent[r], std::nullopt);
    const bool sent = Send(r, text);
    if (dropped)
        LOGWRITE("WARNING: " + std::string(kResultName[r]) + " '" + *dropped + "' dropped unsent, '" + text +
                 (sent ? "' written in its place" : "' waits in its place"));
    else if (!sent) LOGWRITE("# Error MemShWriteVar (" + std::to_string(theCycle.CD) + ") " + kResultName[r]);
    if (!sent) theCycle.unsent[r] = text;
}

void ShowResults(TCycleWindow& Form) {
    Form.SetCaption(theCycle.CONSI1 + "    " + theCycle.CONSI2 + "    " + theCycle.CONSI3);
}

// Takes result R: hands it to the plant and tells who keeps batches.
void Take(Result r, std::string& text, TCycleWindow& Form) {
    text = ResultText(theCycle.KONZISTENCE, theCycle.MIXTIME);
    Write(r, text);
    ShowResults(Form);
    if (theBatchEvents)
        theBatchEvents->ResultTaken(r, text, theCycle.KONZISTENCE, theCycle.MIXTIME, !theCycle.unsent[r]);
}

void Resend() {
    for (Result r : {T1, T2, T3}) {
        if (!theCycle.unsent[r] || !Send(r, *theCycle.unsent[r])) continue;
        LOGWRITE(std::string("INFO: ") + kResultName[r] + " written");
        if (theBatchEvents) theBatchEvents->ResultDelivered(r, *theCycle.unsent[r]);
        theCycle.unsent[r].reset();
    }
}

// A control time is due at the chart step whose seconds equal it. Where the
// steps jumped over it (the process stalled for more than a second), it is
// taken at the first step past it, with the seconds of that step, and the
// log says it was late. A control time moved below the seconds already
// passed is never due, nor one whose second passed while the chart was full.
bool Due(int32_t control, Result r) {
    const int64_t now = theCycle.MIXTIME;
    if (control == now) return true;
    if (!(theCycle.lastStep < control && control < now)) return false;
    LOGWRITE("WARNING: " + std::string(kResultName[r]) + " taken late at " + std::to_string(now) +
             "s, its control time is " + std::to_string(control) + "s");
    return true;
}

std::string Decimal(double value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : "?";
}

std::string_view UpToNul(const char (&buffer)[kDescriptorSize]) {
    return std::string_view(buffer, strnlen(buffer, kDescriptorSize));
}

// KONZI: the plant's value rounded; a value that cannot be shown holds the display.
int32_t Target() {
    if (auto rounded = toolkit::NearestInt32(CONSISTENCYDISPLAY)) {
        theCycle.holding = false;
        return *rounded;
    }
    if (!theCycle.holding)
        LOGWRITE("WARNING: " + std::string(NAMECONSISTENCYDISPLAY) + " is " + Decimal(CONSISTENCYDISPLAY) +
                 ", the display holds " + std::to_string(theCycle.KONZISTENCE));
    theCycle.holding = true;
    return theCycle.KONZISTENCE;
}

}  // namespace

std::string ResultText(int32_t KONZISTENCE, uint32_t MIXTIME) {
    return std::to_string(KONZISTENCE) + "\xC2\xB0/" + std::to_string(MIXTIME) + "s";
}

void SliderMoved() { theCycle.START = true; }

void SetBatchEvents(TBatchEvents* events) { theBatchEvents = events; }

void Timer1Timer(TCycleWindow& Form) {
    TCycle& c = theCycle;

    // 1. Elapsed whole seconds, right across the counter's wrap.
    uint32_t ms = toolkit::Os().TickCount() - c.STARTTIME;
    c.MIXTIME = ms / 1000u;

    // 2. Batch code.
    ReadLogged(Degree, IDENTCONSISTENCYDEGREE, &CONSISTENCYDEGREE, sizeof CONSISTENCYDEGREE, NAMECONSISTENCYDEGREE);
    c.SK = c.CD != 0 ? kReadFailed : CONSISTENCYDEGREE;

    // 3. Discharge.
    if (c.SK == kDischarge && c.VYPUST) {
        Take(T2, c.CONSI2, Form);
        Form.Chart().K_RESULTMARK(c.KONZISTENCE, c.MIXTIME, toolkit::clGreen, true);
        c.VYPUST = false;
    }

    // 4. Idle.
    if (c.SK == kIdle && c.START) c.START = false;

    // 5. Batch start.
    if (c.SK >= 1 && c.SK <= 4 && !c.START) {
        c.STARTTIME = toolkit::Os().TickCount();
        c.MIXTIME = ms = 0;  // the rest of this tick counts from the new start
        c.START = c.ZAPIS1 = c.ZAPIS2 = c.VYPUST = true;
        Form.Chart().ResetPosition();
        Form.Chart().BatchChart(c.SK, kordavo_u::SKONZ[c.SK], Form.TimeControl1(), Form.TimeControl2());
        c.lastStep = -1;
        ReadZeroed(IDENTORDERCODE, ORDERCODE);
        ReadZeroed(IDENTRECIPECODE, RECIPECODE);
        ReadZeroed(IDENTBATCHSTATE, BATCHSTATE);
        ReadZeroed(IDENTBATCHVOLUME, BATCHVOLUME);
        if (theBatchEvents)
            theBatchEvents->BatchStarted({c.SK, kordavo_u::SKONZ[c.SK], Form.TimeControl1(), Form.TimeControl2(),
                                          UpToNul(ORDERCODE), UpToNul(RECIPECODE), UpToNul(BATCHSTATE),
                                          UpToNul(BATCHVOLUME)});
        Write(T1, "");
        Write(T2, "");
        Write(T3, "");
        c.CONSI1.clear();
        c.CONSI2.clear();
        c.CONSI3.clear();
        Form.SetCaption("Consistency");
    }

    // 6. Mixer flag.
    ReadLogged(Mixer, IDENTMIXER1ON, &MIXER1ON, sizeof MIXER1ON, NAMEMIXER1ON);
    const bool MICH = MIXER1ON != 0;
    if (MICH && !Form.Visible()) Form.SetVisible(true);
    if (!MICH && Form.Visible()) Form.SetVisible(false);

    // 7. Consistency: one unit per tick towards the plant's value.
    ReadLogged(Display, IDENTCONSISTENCYDISPLAY, &CONSISTENCYDISPLAY, sizeof CONSISTENCYDISPLAY,
               NAMECONSISTENCYDISPLAY);
    const int32_t KONZI = Target();
    if (c.KONZISTENCE < KONZI) ++c.KONZISTENCE;
    if (c.KONZISTENCE > KONZI) --c.KONZISTENCE;
    if (theBatchEvents) theBatchEvents->Ticked(ms, c.SK, MICH, CONSISTENCYDISPLAY, c.KONZISTENCE);

    // 8. Dial.
    Form.RUKA(c.KONZISTENCE);

    // 9. Chart step and the results at the control times.
    TChart& chart = Form.Chart();
    if (chart.Position() <= chart.Width()) {
        if (c.SUDA == 4) {
            chart.AdvancePosition();
            c.SUDA = 0;
            const bool due1 = c.ZAPIS1 && Due(Form.TimeControl1(), T1);
            const bool due3 = c.ZAPIS2 && Due(Form.TimeControl2(), T3);
            c.lastStep = c.MIXTIME;
            chart.ChartStep(c.KONZISTENCE, c.MIXTIME, due1, due3);
            if (theBatchEvents) theBatchEvents->ChartStepped(ms, c.KONZISTENCE, chart.Position() > chart.Width());
            if (due1) {
                Take(T1, c.CONSI1, Form);
                c.ZAPIS1 = false;
            }
            if (due3) {
                Take(T3, c.CONSI3, Form);
                c.ZAPIS2 = false;
            }
        }
        ++c.SUDA;
    } else {
        // No step is due while the chart is full: its seconds pass unrecorded,
        // also when a slider sets the chart back to its left edge later.
        c.lastStep = c.MIXTIME;
    }

    Resend();
}

}  // namespace monitor
