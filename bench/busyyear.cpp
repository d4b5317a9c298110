/*
 * Builds synthetic batches from a number and a random generator. The number fixes the time slot,
 * order and recipe, and the recipe sets the class, control times and basic curve; random draws add
 * the variation. The ticks are made first, chart steps are sampled from them, and the results are
 * then read from the steps, so they agree with the curve.
 */
#include "busyyear.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

namespace {

using namespace archive;

constexpr uint32_t kTickMs = 50;
constexpr int kTicks = 2400;  // two minutes
constexpr int kTicksPerStep = 4;
constexpr std::array<int32_t, 4> kClassLevel = {60, 75, 90, 105};

std::string ResultText(int32_t value, uint32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d°/%us", value, seconds);
    return text;
}

// How a batch ended: 96 in 100 discharged, the rest spread over the others.
Outcome PickOutcome(std::mt19937_64& rng) {
    const int roll = int(rng() % 100);
    if (roll < 96) return Outcome::Discharged;
    constexpr std::array<Outcome, 5> kOthers = {Outcome::Restarted, Outcome::MixerOff, Outcome::Stopped,
                                                Outcome::ChartFull, Outcome::Interrupted};
    return kOthers[size_t(roll - 96) % kOthers.size()];
}

}  // namespace

// The draws from rng come in a fixed order, so adding, removing or moving one changes the data of
// this batch and of later ones made with the same generator. count must be from 1 to kYearMs, or
// the slot is a division by zero or has no length.
TBatchRecord YearBatch(int64_t number, int64_t count, int64_t endUtcMs, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 0.8);
    TBatchRecord r;
    r.id = number + 1;
    // Evenly spaced slots, the batch somewhere in the first half of its slot.
    const int64_t slot = kYearMs / count;
    // With 150,000 batches a slot is 210,240 ms, and the start falls in its first 105,120 ms.
    const int64_t startMs = endUtcMs - kYearMs + number * slot + int64_t(unit(rng) * double(slot) / 2);
    r.start = LocalWallTime(startMs);
    const int64_t orderNumber = number * kYearOrders / count;  // about 30 batches an order, back to back
    // 7919 shares no factor with 40, so any 40 consecutive orders use every recipe once: orders 0,
    // 1, 2 get recipes 1, 40, 39.
    const int recipe = int(orderNumber * 7919 % kYearRecipes) + 1;
    r.batchClass = recipe % 4 + 1;
    r.codes = std::to_string(r.batchClass) + " 128 0";
    r.order = std::to_string(470000 + orderNumber);
    r.recipe = std::to_string(recipe);
    r.state = std::to_string(1 + recipe % 3);
    r.volume = std::to_string(2 + recipe % 5) + ".5";
    r.level = kClassLevel[size_t(r.batchClass - 1)];
    r.time1 = 10 + recipe % 10;
    r.time2 = 40 + recipe % 20;
    r.range = 200;
    r.outcome = PickOutcome(rng);
    // The recipe's curve, varied a little from batch to batch.
    const double peak = 90 + recipe + unit(rng) * 15;
    // Stays at least 35 below the peak for every recipe, so the middle part of the curve always
    // falls.
    const double plateau = 45 + recipe * 0.8 + unit(rng) * 10;
    const double riseS = 8 + unit(rng) * 6, fallS = 15 + unit(rng) * 10;
    // Batches not discharged get 600 to 1,799 ticks, so there is always a last tick and a last
    // step to read below.
    const int ticks = r.outcome == Outcome::Discharged ? kTicks : kTicks / 4 + int(rng() % (kTicks / 2));
    r.ticks.reserve(size_t(ticks));
    r.steps.reserve(size_t(ticks / kTicksPerStep));
    for (int k = 0; k < ticks; ++k) {
        const uint32_t ms = uint32_t(k) * kTickMs;
        const double s = ms / 1000.0;
        const double clean = s < riseS           ? peak * s / riseS
                             : s < riseS + fallS ? peak - (peak - plateau) * (s - riseS) / fallS
                                                 : plateau;
        // Noise near the start could push the value below zero, hence the floor.
        const float plant = float(std::max(0.0, clean + noise(rng)));
        r.ticks.push_back({ms, plant});
        // Every fourth tick makes a step, at 150 ms, 350 ms and so on, rounded to a whole number.
        if (k % kTicksPerStep == kTicksPerStep - 1) r.steps.push_back({ms, int32_t(std::lround(plant))});
    }
    // T1 and T3 at the control times, T2 at discharge.
    const auto displayedAt = [&](uint32_t seconds) -> std::optional<int32_t> {
        for (const TStep& step : r.steps)
            if (step.Seconds() == seconds) return step.displayed;
        return std::nullopt;
    };
    // A batch cut short before a control time gets no result for it, and then the draw for the
    // last field is skipped too.
    for (const auto& [which, seconds] : {std::pair{T1, uint32_t(r.time1)}, std::pair{T3, uint32_t(r.time2)}})
        if (const auto value = displayedAt(seconds))
            r.results[which] = TResult{ResultText(*value, seconds), *value, seconds, unit(rng) < 0.99};
    const uint32_t lastMs = r.ticks.back().ms;
    // 2,400 ticks end on a step, so T2 matches the last tick: 119,950 ms, given as 119 s.
    if (r.outcome == Outcome::Discharged)
        r.results[T2] = TResult{ResultText(r.steps.back().displayed, lastMs / 1000), r.steps.back().displayed,
                                lastMs / 1000, unit(rng) < 0.99};
    // The end takes the start's offset, even if local time shifts in between.
    r.end = TWallTime{startMs + lastMs, r.start.offsetMinutes};
    return r;
}

}  // namespace bench
