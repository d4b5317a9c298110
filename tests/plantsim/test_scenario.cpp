/*
 * Feeds short scenario texts to the parser and checks either the resulting timeline or the exact
 * error message, then checks how a single value is turned into bytes and back. The scenario tests
 * go through one helper, which reads the text from memory and hands the parser a fixed table of
 * variable names and sizes. That table decides which names are known and, by size, which values a
 * step may carry: 1 for a whole number, 8 for a decimal number, 64 for text. The value test calls
 * the encoder and decoder directly with those same three sizes, so no store is needed here.
 */
#include "tools/plantsim/scenario.h"
#include "tools/plantsim/values.h"

#include <gtest/gtest.h>

#include <sstream>

using plantsim::Event;

namespace {

// Variables as a store defines them; "A" is any number.
const plantsim::Variables kVariables = {
    {"GI_Mixer1_on", 1},
    {"W_Consistency_Degree", 1},
    {"G_Mixer1_Consistency_Display", 8},
    {"G_Mixer1_Order_Code", 64},
    {"A", 8},
};

// Returns the parser's own verdict. On success the caller reads s, on failure error.
bool Parse(const std::string& text, plantsim::Scenario& s, std::string& error) {
    std::istringstream in(text);
    return plantsim::ParseScenario(in, kVariables, s, error);
}

TEST(Scenario, TimelineInTimeOrderWithItsEnd) {
    plantsim::Scenario s;
    std::string error;
    // The input mixes in what a hand-written file may hold: a comment, a blank line, repeated
    // spaces, trailing spaces and a carriage return.
    ASSERT_TRUE(
        Parse("# a batch\n"
              "\n"
              "0    set GI_Mixer1_on 1\n"
              "1.5  set G_Mixer1_Order_Code  ORD 42 / A  \r\n"
              "2    set W_Consistency_Degree 2\n"
              "2    ramp G_Mixer1_Consistency_Display 0 85.5 8\n"
              "2    set GI_Mixer1_on 1\n",
              s, error))
        << error;
    // Seven lines go in, but the comment and the blank line make no event, so five remain.
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[0].name, "GI_Mixer1_on");
    // Spaces inside the value stay. The two before it, the two after it and the carriage return
    // are dropped.
    EXPECT_EQ(s.events[1].value, "ORD 42 / A");
    EXPECT_EQ(s.events[2].name, "W_Consistency_Degree");  // equal times keep file order
    EXPECT_EQ(s.events[3].kind, Event::Kind::Ramp);
    EXPECT_DOUBLE_EQ(s.events[3].to, 85.5);
    EXPECT_EQ(s.events[4].name, "GI_Mixer1_on");
    // The ramp starts at 2 and lasts 8 seconds, so the run ends at 10 although no event starts
    // later than 2.
    EXPECT_DOUBLE_EQ(s.end, 10.0);  // the ramp's end

    // An end line can hold the run open well past its last step: the only step is at 0, the end at
    // 30. It parses into the s filled above.
    ASSERT_TRUE(Parse("0 set GI_Mixer1_on 1\n30 end\n", s, error));
    EXPECT_DOUBLE_EQ(s.end, 30.0);
}

// Messages are compared whole, so a change of wording in the parser or the value encoder must be
// made here too.
TEST(Scenario, BadLinesNameTheirLine) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"x set A 1\n", "line 1: a time in seconds (0 or more) comes first"},
        {"# c\n-1 set A 1\n", "line 2: a time in seconds (0 or more) comes first"},
        {"1 jump A 1\n", "line 1: unknown step 'jump' (set, ramp or end)"},
        {"1 set\n", "line 1: a variable name is missing"},
        {"1 ramp A 0 10\n", "line 1: ramp takes FROM TO DURATION (numbers, duration above 0)"},
        {"1 ramp A 0 10 0\n", "line 1: ramp takes FROM TO DURATION (numbers, duration above 0)"},
        {"1 ramp A 0 10 5 extra\n", "line 1: ramp takes FROM TO DURATION (numbers, duration above 0)"},
        // Times that would never come, or come back.
        {"nan set A 1\n", "line 1: a time in seconds (0 or more) comes first"},
        {"0 set A 1\ninf set A 2\n", "line 2: a time in seconds (0 or more) comes first"},
        {"0 set A 1\n-nan end\n", "line 2: a time in seconds (0 or more) comes first"},
        {"2 set A 1\n# back\n1.5 set A 2\n", "line 3: times may not go back (1.5 after 2)"},
        {"5 set A 1\n4 end\n", "line 2: times may not go back (4 after 5)"},
        // Values that would stop the run half-way.
        {"1 set Nope 1\n", "line 1: unknown variable Nope"},
        {"1 ramp Nope 0 1 1\n", "line 1: unknown variable Nope"},
        {"1 set GI_Mixer1_on 256\n", "line 1: GI_Mixer1_on: a whole number from 0 to 255 is expected, not '256'"},
        {"1 set W_Consistency_Degree\n",
         "line 1: W_Consistency_Degree: a whole number from 0 to 255 is expected, not ''"},
        {"1 set A nan\n", "line 1: A: a decimal number is expected, not 'nan'"},
        {"1 set A -inf\n", "line 1: A: a decimal number is expected, not '-inf'"},
        {"1 set G_Mixer1_Order_Code " + std::string(64, 'x') + "\n",
         "line 1: G_Mixer1_Order_Code: the text is longer than 63 bytes"},
        {"1 ramp GI_Mixer1_on 0 1 1\n", "line 1: ramp needs a number variable: GI_Mixer1_on"},
        {"1 ramp A nan 10 5\n", "line 1: ramp takes FROM TO DURATION (numbers, duration above 0)"},
        {"1 ramp A 0 infinity 5\n", "line 1: ramp takes FROM TO DURATION (numbers, duration above 0)"},
        {"1 ramp A 0 10 inf\n", "line 1: ramp takes FROM TO DURATION (numbers, duration above 0)"},
        // The first bad line is named, whatever comes after it.
        {"0 set GI_Mixer1_on 1\n1 set W_Consistency_Degree 300\n0.5 set Nope 1\n",
         "line 2: W_Consistency_Degree: a whole number from 0 to 255 is expected, not '300'"},
    };
    for (const Case& c : cases) {
        // A fresh scenario and error for each case, so a message left by the case before cannot
        // make this one pass.
        plantsim::Scenario s;
        std::string error;
        EXPECT_FALSE(Parse(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// The first argument is the variable's size in bytes, and it alone selects the form the text must
// have.
TEST(Values, ByVariableSize) {
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(plantsim::EncodeValue(1, "128", bytes, why));
    // 128 is above the signed byte range, so getting "128" back shows that the byte is read as
    // unsigned.
    EXPECT_EQ(bytes, std::vector<uint8_t>{128});
    EXPECT_EQ(plantsim::DecodeValue(1, bytes.data()), "128");
    for (const char* bad : {"256", "-1", "1.5", "on"}) EXPECT_FALSE(plantsim::EncodeValue(1, bad, bytes, why)) << bad;

    // -12.25 has an exact binary form, so the text can come back unchanged without rounding.
    ASSERT_TRUE(plantsim::EncodeValue(8, "-12.25", bytes, why));
    EXPECT_EQ(plantsim::DecodeValue(8, bytes.data()), "-12.25");
    // A decimal comma is refused, and so is 1e400, which is written like a number but lies beyond
    // the range of a double.
    for (const char* bad : {"12,5", "nan", "inf", "-infinity", "1e400"})
        EXPECT_FALSE(plantsim::EncodeValue(8, bad, bytes, why)) << bad;

    ASSERT_TRUE(plantsim::EncodeValue(64, "C25/30", bytes, why));
    EXPECT_EQ(plantsim::DecodeValue(64, bytes.data()), "C25/30");
    // The limit from both sides: 63 bytes of text fit a 64-byte variable, 64 do not.
    EXPECT_TRUE(plantsim::EncodeValue(64, std::string(63, 'x'), bytes, why));
    EXPECT_FALSE(plantsim::EncodeValue(64, std::string(64, 'x'), bytes, why));
}

}  // namespace
