// One batch as the archive keeps it: what it was, what was measured and how
// it ended.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

// How a batch ended. Running: not yet ended; Interrupted: the instrument
// ended without saying (killed, power cut) and a later start found it;
// EndedWithoutDischarge: the batch code went back to 0 with no discharge
// seen. ChartFull is what records of older archives say of a batch whose
// chart filled; a new record keeps the filling in chartFull and goes on.
enum class Outcome { Running, Discharged, Restarted, MixerOff, Stopped, ChartFull, Interrupted, EndedWithoutDischarge };

// "running", "discharged", "restarted", "mixer off", "stopped",
// "chart full", "interrupted", "ended without discharge".
std::string_view OutcomeText(Outcome outcome);
std::optional<Outcome> OutcomeFromText(std::string_view text);

// A wall-clock instant: milliseconds since the Unix epoch (UTC) and the
// local offset from UTC in force then.
struct TWallTime {
    int64_t utcMs = 0;
    int32_t offsetMinutes = 0;
    bool operator==(const TWallTime&) const = default;
};

// ISO 8601 with the offset, to the second: "2026-12-16T14:03:07+01:00".
std::string IsoText(const TWallTime& time);
// The same, in the time zone of this process, at UTCMS.
TWallTime LocalWallTime(int64_t utcMs);

// A result as the cycle took it.
struct TResult {
    std::string text;      // as handed to the plant, "42°/6s"
    int32_t value = 0;     // the displayed consistency
    uint32_t seconds = 0;  // of the batch when taken
    bool taken = false;    // the plant took the text
    bool operator==(const TResult&) const = default;
};

// The three results, in the plant's order: T1, T2 (discharge), T3.
enum Which { T1 = 0, T2 = 1, T3 = 2 };
inline constexpr std::array<const char*, 3> kWhichName = {"T1", "T2", "T3"};

// One chart step: the milliseconds since the batch start of the tick that
// stepped (its whole seconds are the batch seconds the cycle counts) and the
// displayed value the chart drew.
struct TStep {
    uint32_t ms = 0;
    int32_t displayed = 0;
    uint32_t Seconds() const { return ms / 1000; }
    bool operator==(const TStep&) const = default;
};

// One tick: milliseconds since the batch start and the plant's own value.
struct TTick {
    uint32_t ms = 0;
    float plant = 0;
    bool operator==(const TTick&) const = default;
};

struct TBatchRecord {
    int64_t id = 0;  // increasing, never reused
    TWallTime start;
    std::optional<TWallTime> end;
    int32_t batchClass = 0;  // the batch code at the start, 1 to 4
    std::string codes;       // the codes seen during the batch, in order, blank-separated: "2 128 0"
    std::string order, recipe, state, volume;
    int32_t level = 0;  // the threshold level of its class
    int32_t time1 = 0, time2 = 0;
    int32_t range = 0;
    std::array<std::optional<TResult>, 3> results;  // T1, T2, T3; empty until taken
    Outcome outcome = Outcome::Running;
    bool chartFull = false;  // the chart filled during the batch
    // 1 for the first final record; each later change of an ended record
    // raises it by one, so that a reader keeps the highest it has seen.
    int32_t revision = 1;
    std::vector<TStep> steps;
    std::vector<TTick> ticks;
    bool operator==(const TBatchRecord&) const = default;
};

// Whether a discharge was seen: T2 is taken only at one. Records of older
// archives may say "chart full" or "mixer off" of a batch discharged later.
inline bool Discharged(const TBatchRecord& r) { return r.outcome == Outcome::Discharged || r.results[T2]; }

// The curve in the archive's compact form (see curve.cpp); Decode answers
// false for bytes that are not such a form, leaving OUT empty.
std::string EncodeSteps(const std::vector<TStep>& steps);
std::string EncodeTicks(const std::vector<TTick>& ticks);
bool DecodeSteps(std::string_view bytes, std::vector<TStep>& out);
bool DecodeTicks(std::string_view bytes, std::vector<TTick>& out);

}  // namespace archive
