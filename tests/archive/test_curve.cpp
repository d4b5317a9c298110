/*
 * Checks the byte form in which a batch's steps and ticks are stored. Most tests encode samples
 * and decode them again, which finds what is lost on the way but not a change made alike in both
 * directions; the last test holds fixed bytes against that. Damaged input must be refused with the
 * output left empty.
 */
#include "archive/record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace archive;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct CurveCase {
    const char* name;
    std::vector<TStep> steps;
    std::vector<TTick> ticks;
};

// The jump from kMin to kMax is 4294967295, more than a signed 32-bit change holds. In the wrapped
// case 104 lies 200 ms after 4294967200, counted modulo 2^32, and the last tick goes back across
// the wrap.
const std::vector<CurveCase> kCurves = {
    {"empty", {}, {}},
    {"one sample", {{200, 42}}, {{50, 41.5f}}},
    {"a batch's start", {{200, 0}, {400, 17}, {600, 35}}, {{0, 0.f}, {50, 0.25f}, {100, 1e-6f}, {150, 3.5e7f}}},
    {"falling and negative", {{200, 90}, {400, -12}, {600, -400}}, {{50, 90.f}, {100, -12.75f}, {150, -kInf}}},
    {"extreme jumps", {{0, kMin}, {200, kMax}, {400, kMin}, {400, 0}}, {{0, kInf}, {50, -0.f}, {4000, 1e-40f}}},
    {"milliseconds going back", {{1000, 5}, {600, 6}}, {{1000, 5.f}, {950, 6.f}}},
    {"a wrapped millisecond counter",
     {{4'294'967'000u, 10}, {4'294'967'200u, 11}, {104, 12}, {304, 13}},
     {{4'294'967'246u, 1.f}, {0, 2.f}, {50, 3.f}, {4'294'967'295u, 4.f}}},
};

TEST(Curve, EncodedCurvesDecodeToTheSameSamples) {
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        // The outputs start with a sample of their own, so a decoder that appended instead of
        // replacing would fail.
        std::vector<TStep> steps{{1, 1}};
        std::vector<TTick> ticks{{1, 1.f}};
        ASSERT_TRUE(DecodeSteps(EncodeSteps(c.steps), steps));
        ASSERT_TRUE(DecodeTicks(EncodeTicks(c.ticks), ticks));
        EXPECT_EQ(steps, c.steps);
        ASSERT_EQ(ticks.size(), c.ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i].ms, c.ticks[i].ms) << i;
            // -0 and 0 compare equal, so the sign is checked by itself.
            EXPECT_EQ(std::signbit(ticks[i].plant), std::signbit(c.ticks[i].plant)) << i;
            EXPECT_EQ(ticks[i].plant, c.ticks[i].plant) << i;
        }
    }
}

TEST(Curve, NotANumberFromThePlantIsKept) {
    std::vector<TTick> ticks;
    ASSERT_TRUE(DecodeTicks(EncodeTicks({{50, std::nanf("")}, {100, 2.f}}), ticks));
    ASSERT_EQ(ticks.size(), 2u);
    // NaN is unequal even to itself, so it cannot stand among the round trips above.
    EXPECT_TRUE(std::isnan(ticks[0].plant));
    EXPECT_EQ(ticks[1].plant, 2.f);
}

TEST(Curve, DamagedBytesAreRefusedAndLeaveNothing) {
    const std::string steps = EncodeSteps({{200, 42}, {400, 300}});
    const std::string ticks = EncodeTicks({{50, 1.f}, {100, 2.f}});
    // A set top bit says another byte follows, so this number has no end; 64 bits need at most ten
    // bytes of seven bits.
    const std::string overlong(12, '\x80');
    struct Damage {
        const char* name;
        // Left empty where a damage applies to one of the two forms only.
        std::optional<std::string> steps, ticks;
    };
    // The cuts rely on the samples above: the last step rises by 300 - 42 = 258, zig-zagged 516,
    // which takes two bytes, so dropping one leaves a number begun. The \x04 added to the steps is
    // a whole time change of 2 ms with no value after it.
    const std::vector<Damage> damaged = {
        {"no bytes at all", "", ""},
        {"another version", "\x02" + steps.substr(1), "\x02" + ticks.substr(1)},
        {"a number cut after its first byte", steps.substr(0, steps.size() - 1), ticks.substr(0, 1) + "\x80"},
        {"a step without its value", steps + "\x04", std::nullopt},
        {"a tick's value cut short", std::nullopt, ticks.substr(0, ticks.size() - 1)},
        {"a number longer than any", steps.substr(0, 1) + overlong, ticks.substr(0, 1) + overlong},
    };
    for (const Damage& d : damaged) {
        SCOPED_TRACE(d.name);
        std::vector<TStep> outSteps{{1, 1}};
        std::vector<TTick> outTicks{{1, 1.f}};
        if (d.steps) {
            EXPECT_FALSE(DecodeSteps(*d.steps, outSteps));
            EXPECT_TRUE(outSteps.empty());
        }
        if (d.ticks) {
            EXPECT_FALSE(DecodeTicks(*d.ticks, outTicks));
            EXPECT_TRUE(outTicks.empty());
        }
    }
}

// The curve's numbers at the edges of their bytes: one byte holds 0 to 127,
// two to 16383, three to 2097151, four to 268435455. Each change is
// zig-zagged first (0, -1, 1, -2, … become 0, 1, 2, 3, …), so a change of
// 64 is the number 128 and one of -64 is 127.
TEST(Curve, NumbersAtTheEdgesOfTheirBytesDecodeToTheSameSamples) {
    std::vector<TStep> steps;
    std::vector<TTick> ticks;
    TStep step{1u << 30, 0};  // room to go back without wrapping
    TTick tick{1u << 30, 0.f};
    for (const uint64_t edge : {uint64_t{1} << 7, uint64_t{1} << 14, uint64_t{1} << 21, uint64_t{1} << 28}) {
        for (const uint64_t number : {edge - 1, edge, edge + 1}) {
            // Undoes the zig-zag to get the change that encodes to this number: around 128, the
            // numbers 127, 128 and 129 give -64, 64 and -65.
            const int64_t change = number % 2 == 0 ? int64_t(number / 2) : -int64_t((number + 1) / 2);
            step.ms = uint32_t(step.ms + change);
            step.displayed = int32_t(step.displayed + change);
            steps.push_back(step);
            tick.ms = uint32_t(tick.ms + change);
            // Near 2^27 a float has steps of 16, so the largest change is rounded here, before
            // encoding; the comparison below still holds exactly.
            tick.plant = float(change);
            ticks.push_back(tick);
        }
    }
    std::vector<TStep> outSteps;
    std::vector<TTick> outTicks;
    ASSERT_TRUE(DecodeSteps(EncodeSteps(steps), outSteps));
    ASSERT_TRUE(DecodeTicks(EncodeTicks(ticks), outTicks));
    EXPECT_EQ(outSteps, steps);
    EXPECT_EQ(outTicks, ticks);
}

// Curves an archive already holds read as they were written: the form is
// kept from version to version.
TEST(Curve, StoredBytesOfAnEarlierRunDecodeAsWritten) {
    struct Stored {
        const char* name;
        std::string bytes;
        std::vector<TStep> steps;
    };
    // The lengths are given because the first entry holds a zero byte, which would end a plain
    // literal early. After the leading \x01 come changes from the sample before, starting at 0,
    // the low seven bits first: FE 01 is 126 + 128 = 254, which is 127 ms up.
    const Stored stored[] = {
        {"127 ms, then 64 up", std::string("\x01\xFE\x01\x00\x02\x80\x01", 7), {{127, 0}, {128, 64}}},
        {"8192 ms, 65 down", std::string("\x01\x80\x80\x01\x81\x01", 6), {{8192, -65}}},
        {"16384 ms, 8192 down", std::string("\x01\x80\x80\x02\xFF\x7F", 6), {{16384, -8192}}},
    };
    for (const Stored& s : stored) {
        SCOPED_TRACE(s.name);
        std::vector<TStep> steps;
        ASSERT_TRUE(DecodeSteps(s.bytes, steps));
        EXPECT_EQ(steps, s.steps);
        // Encoding must give the same bytes too, so the writer cannot drift while the reader still
        // takes the old form.
        EXPECT_EQ(EncodeSteps(s.steps), s.bytes);
    }
}

}  // namespace
