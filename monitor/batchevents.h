// What the cycle tells about a batch, for whoever keeps batches (the
// archive). The cycle knows only this interface; nothing on the other side
// may slow a tick: every call comes on the tick's path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace monitor {

// A batch start as the cycle saw it.
struct TBatchStart {
    uint8_t batchClass = 0;  // the batch code, 1 to 4
    int32_t level = 0;       // the threshold level of that class
    int32_t time1 = 0, time2 = 0;
    // The four descriptors, cut at their first NUL.
    std::string_view order, recipe, state, volume;
};

class TBatchEvents {
public:
    virtual ~TBatchEvents() = default;
    virtual void BatchStarted(const TBatchStart& start) = 0;
    // Every tick, after its reads: the milliseconds since the last batch
    // start, the batch code (255 when its read failed), the mixer flag, the
    // plant's consistency value and the displayed one.
    virtual void Ticked(uint32_t ms, uint8_t code, bool mixer, double plant, int32_t displayed) = 0;
    // A chart step drew DISPLAYED; FULL: it was the chart's last.
    virtual void ChartStepped(uint32_t ms, int32_t displayed, bool full) = 0;
    // T1, T2 or T3 (0, 1, 2) taken: TEXT as handed to the plant; TAKEN: the
    // plant took it at once.
    virtual void ResultTaken(int which, const std::string& text, int32_t value, uint32_t seconds, bool taken) = 0;
    // A text the plant had refused was written at last.
    virtual void ResultDelivered(int which, const std::string& text) = 0;
};

// Who hears the cycle's batch events; none (nullptr) at program start.
void SetBatchEvents(TBatchEvents* events);

}  // namespace monitor
