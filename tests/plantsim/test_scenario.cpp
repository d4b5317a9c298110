#include "tools/plantsim/scenario.h"
#include "tools/plantsim/values.h"

#include <gtest/gtest.h>

#include <sstream>

using plantsim::Event;

namespace {

bool Parse(const std::string& text, plantsim::Scenario& s, std::string& error) {
    std::istringstream in(text);
    return plantsim::ParseScenario(in, s, error);
}

TEST(Scenario, TimelineInTimeOrderWithItsEnd) {
    plantsim::Scenario s;
    std::string error;
    ASSERT_TRUE(
        Parse("# a batch\n"
              "\n"
              "2    set W_Consistency_Degree 2\n"
              "0    set GI_Mixer1_on 1\n"
              "2    ramp G_Mixer1_Consistency_Display 0 85.5 8\n"
              "1.5  set G_Mixer1_Order_Code  ORD 42 / A  \r\n",
              s, error))
        << error;
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].name, "GI_Mixer1_on");
    EXPECT_EQ(s.events[1].value, "ORD 42 / A");
    EXPECT_EQ(s.events[2].name, "W_Consistency_Degree");  // equal times keep file order
    EXPECT_EQ(s.events[3].kind, Event::Kind::Ramp);
    EXPECT_DOUBLE_EQ(s.events[3].to, 85.5);
    EXPECT_DOUBLE_EQ(s.end, 10.0);  // the ramp's end

    ASSERT_TRUE(Parse("0 set GI_Mixer1_on 1\n30 end\n", s, error));
    EXPECT_DOUBLE_EQ(s.end, 30.0);
}

TEST(Scenario, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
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
    };
    for (const Case& c : cases) {
        plantsim::Scenario s;
        std::string error;
        EXPECT_FALSE(Parse(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(Values, ByVariableSize) {
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(plantsim::EncodeValue(1, "128", bytes, why));
    EXPECT_EQ(bytes, std::vector<uint8_t>{128});
    EXPECT_EQ(plantsim::DecodeValue(1, bytes.data()), "128");
    for (const char* bad : {"256", "-1", "1.5", "on"}) EXPECT_FALSE(plantsim::EncodeValue(1, bad, bytes, why)) << bad;

    ASSERT_TRUE(plantsim::EncodeValue(8, "-12.25", bytes, why));
    EXPECT_EQ(plantsim::DecodeValue(8, bytes.data()), "-12.25");
    EXPECT_FALSE(plantsim::EncodeValue(8, "12,5", bytes, why));

    ASSERT_TRUE(plantsim::EncodeValue(64, "C25/30", bytes, why));
    EXPECT_EQ(plantsim::DecodeValue(64, bytes.data()), "C25/30");
    EXPECT_TRUE(plantsim::EncodeValue(64, std::string(63, 'x'), bytes, why));
    EXPECT_FALSE(plantsim::EncodeValue(64, std::string(64, 'x'), bytes, why));
}

}  // namespace
