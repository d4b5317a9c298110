// The cycle's batch events told to each of several listeners in turn: the
// archive, then publishing.
#pragma once

#include "monitor/batchevents.h"

#include <utility>
#include <vector>

namespace monitor {

class TFanOut final : public TBatchEvents {
public:
    // LISTENERS: none of them nullptr.
    explicit TFanOut(std::vector<TBatchEvents*> listeners) : listeners_(std::move(listeners)) {}

    void BatchStarted(const TBatchStart& start) override {
        for (auto* l : listeners_) l->BatchStarted(start);
    }
    void Ticked(uint32_t ms, uint8_t code, bool mixer, double plant, int32_t displayed) override {
        for (auto* l : listeners_) l->Ticked(ms, code, mixer, plant, displayed);
    }
    void ChartStepped(uint32_t ms, int32_t displayed, bool full) override {
        for (auto* l : listeners_) l->ChartStepped(ms, displayed, full);
    }
    void ResultTaken(int which, const std::string& text, int32_t value, uint32_t seconds, bool taken) override {
        for (auto* l : listeners_) l->ResultTaken(which, text, value, seconds, taken);
    }
    void ResultDelivered(int which, const std::string& text) override {
        for (auto* l : listeners_) l->ResultDelivered(which, text);
    }

private:
    std::vector<TBatchEvents*> listeners_;
};

}  // namespace monitor
