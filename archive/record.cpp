/*
 * Converts parts of a batch record to and from their stored forms: outcomes as words, instants as
 * ISO text, curves as compact bytes. The curve encoders and decoders are mirror images over the
 * same varint, zig-zag and version helpers, so a change to one side needs the same change on the
 * other. Each point is stored as a difference from the one before, so a curve can only be read
 * from its start.
 */
#include "archive/record.h"

#include "toolkit/core/calendar.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace archive {

namespace {

// Indexed by Outcome's numeric value, so the order must follow the enum. The archive stores these
// words and its SQL compares with some of them, so changing one would orphan saved rows.
constexpr std::array<std::string_view, 8> kOutcomeText = {
    "running", "discharged", "restarted",   "mixer off",
    "stopped", "chart full", "interrupted", "ended without discharge"};

}  // namespace

std::string_view OutcomeText(Outcome outcome) { return kOutcomeText[static_cast<size_t>(outcome)]; }

// Matches the whole text, case included. The store's ReadRow takes Interrupted where this answers
// nothing.
std::optional<Outcome> OutcomeFromText(std::string_view text) {
    for (size_t i = 0; i < kOutcomeText.size(); ++i)
        if (kOutcomeText[i] == text) return static_cast<Outcome>(i);
    return std::nullopt;
}

std::string IsoText(const TWallTime& time) {
    // Floor division: an instant before 1970 still lands on its own second.
    int64_t local = time.utcMs / 1000 + int64_t{time.offsetMinutes} * 60;
    // For utcMs -1 the division gives 0 and the remainder is -1, so local becomes -1: 23:59:59 of
    // the day before, at offset 0.
    if (time.utcMs % 1000 < 0) --local;
    const std::tm tm = toolkit::UtcCalendar(static_cast<time_t>(local));
    // The sign is printed apart, so that -210 minutes gives "-03:30" and not a second minus in the
    // minutes.
    const int offset = time.offsetMinutes < 0 ? -time.offsetMinutes : time.offsetMinutes;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, time.offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

TWallTime LocalWallTime(int64_t utcMs) { return {utcMs, toolkit::UtcOffsetMinutes(static_cast<time_t>(utcMs / 1000))}; }

// The compact curve: a version byte, then per step the milliseconds since
// the step before and the change of the displayed value (zig-zag),
// each as a base-128 varint; per tick the milliseconds since the tick before
// as a varint and the plant's value as a little-endian IEEE float.
namespace {

constexpr char kCurveVersion = 1;

// Low seven bits first, the high bit saying that more follow: 300 becomes AC 02.
void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Takes its bytes off the front of IN. False when IN ends within a number or ten bytes pass
// without a last one; IN is then partly consumed.
bool GetVarint(std::string_view& in, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
        const auto byte = static_cast<uint8_t>(in.front());
        in.remove_prefix(1);
        v |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// Folds the sign into the lowest bit, so that small changes either way stay short: 0, -1, 1, -2
// become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

bool Versioned(std::string_view& in) {
    if (in.empty() || in.front() != kCurveVersion) return false;
    in.remove_prefix(1);
    return true;
}

}  // namespace

// A single step of 1000 ms showing 40 gives 01 D0 0F 50: the version, 2000 as a varint, then 80.
std::string EncodeSteps(const std::vector<TStep>& steps) {
    std::string out(1, kCurveVersion);
    out.reserve(1 + steps.size() * 2);
    TStep last;
    for (const TStep& s : steps) {
        // Widened before subtracting, so that a time earlier than the last gives a negative
        // difference instead of wrapping.
        PutVarint(out, ZigZag(int64_t{s.ms} - last.ms));
        PutVarint(out, ZigZag(int64_t{s.displayed} - last.displayed));
        last = s;
    }
    return out;
}

std::string EncodeTicks(const std::vector<TTick>& ticks) {
    std::string out(1, kCurveVersion);
    out.reserve(1 + ticks.size() * 5);
    uint32_t last = 0;
    for (const TTick& t : ticks) {
        PutVarint(out, ZigZag(int64_t{t.ms} - last));
        char bytes[4];
        std::memcpy(bytes, &t.plant, 4);  // little-endian on every platform the instrument runs on
        out.append(bytes, 4);
        last = t.ms;
    }
    return out;
}

// The version byte alone is a valid curve without steps; no bytes at all is a failure.
bool DecodeSteps(std::string_view in, std::vector<TStep>& out) {
    out.clear();
    if (!Versioned(in)) return false;
    TStep s;
    while (!in.empty()) {
        uint64_t ms, displayed;
        if (!GetVarint(in, ms) || !GetVarint(in, displayed)) return out.clear(), false;
        s.ms = static_cast<uint32_t>(s.ms + UnZigZag(ms));
        s.displayed = static_cast<int32_t>(s.displayed + UnZigZag(displayed));
        out.push_back(s);
    }
    return true;
}

bool DecodeTicks(std::string_view in, std::vector<TTick>& out) {
    out.clear();
    if (!Versioned(in)) return false;
    TTick t;
    while (!in.empty()) {
        uint64_t ms;
        // The size is checked after the varint is taken off, so it counts what is left for the
        // float.
        if (!GetVarint(in, ms) || in.size() < 4) return out.clear(), false;
        t.ms = static_cast<uint32_t>(t.ms + UnZigZag(ms));
        std::memcpy(&t.plant, in.data(), 4);
        in.remove_prefix(4);
        out.push_back(t);
    }
    return true;
}

}  // namespace archive
