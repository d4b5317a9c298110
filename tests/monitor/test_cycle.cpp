// The measurement cycle against a real plant store, with the tick counter
// driven by the test and a stand-in for the window.
#include "cyclefixture.h"

namespace {

TEST_F(Cycle, ResultTextBytes) {
    EXPECT_EQ(monitor::ResultText(123, 45), "123" + kDeg + "/45s");
    EXPECT_EQ(monitor::ResultText(123, 45).size(), 9u);
    EXPECT_EQ(monitor::ResultText(-2147483647 - 1, 4294967295u), "-2147483648" + kDeg + "/4294967295s");
    EXPECT_EQ(monitor::ResultText(-2147483647 - 1, 4294967295u).size(), 25u);
}

TEST_F(Cycle, ABatchFromStartToDischarge) {
    SetText(plantlink::NAMECONSISTENCY_T1, "old");
    SetText(plantlink::NAMEORDERCODE, "ORD-1");
    SetValue(40);
    window.time1 = 2;
    window.time2 = 4;
    Tick(3);  // idle
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(theCycle.START);
    EXPECT_EQ(theCycle.KONZISTENCE, 3);

    Code(2);
    window.timer.Tag = 77;
    Tick();
    EXPECT_TRUE(theCycle.START && theCycle.ZAPIS1 && theCycle.ZAPIS2 && theCycle.VYPUST);
    EXPECT_EQ(theCycle.STARTTIME, fake.tick);
    EXPECT_EQ(window.captions, std::vector<std::string>{"Consistency"});
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), "");
    EXPECT_STREQ(plantlink::ORDERCODE, "ORD-1");
    EXPECT_LE(window.timer.Tag, 1);  // the chart starts again

    // Chart steps fall on every fourth tick from the fifth after program
    // start; the first one within the control time's second records it.
    Tick(60);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), "40" + kDeg + "/2s");
    EXPECT_EQ(window.captions.back(), "40" + kDeg + "/2s        ");
    Tick(40);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T3), "40" + kDeg + "/4s");
    EXPECT_EQ(window.captions.back(), "40" + kDeg + "/2s        40" + kDeg + "/4s");

    SetValue(38);
    Tick(10);
    Code(128);
    Tick(30);  // the first of these ticks is 5.55 s after the start
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T2), "38" + kDeg + "/5s");
    EXPECT_EQ(window.captions.back(), "40" + kDeg + "/2s    38" + kDeg + "/5s    40" + kDeg + "/4s");
    EXPECT_EQ(window.captions.size(), 4u);  // T2 once, however long the code stands

    Code(0);
    Tick();
    EXPECT_FALSE(theCycle.START);
    Set(plantlink::NAMEMIXER1ON, 0);
    Tick();
    EXPECT_FALSE(window.visible);
    Tick(5);  // ticks go on hidden
    EXPECT_EQ(window.needle.size(), 3u + 1 + 60 + 40 + 10 + 30 + 1 + 1 + 5);
}

TEST_F(Cycle, DischargeNeedsAStartedBatchAndCodesDoNotRestartIt) {
    SetValue(10);
    Code(128);
    Tick(20);
    EXPECT_TRUE(window.captions.empty());
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T2), "");

    Code(1);
    Tick();
    const uint32_t started = theCycle.STARTTIME;
    Code(2);
    Tick(10);
    Code(128);
    Tick(3);
    Code(3);
    Tick(10);
    EXPECT_EQ(theCycle.STARTTIME, started);
    EXPECT_EQ(std::count(window.captions.begin(), window.captions.end(), "Consistency"), 1);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T2), "10" + kDeg + "/0s");

    // After the batch ended, a discharge records nothing more until the next start.
    Code(0);
    Tick();
    Code(128);
    Tick(5);
    EXPECT_EQ(window.captions.size(), 2u);
}

// Chart steps fall on ticks 5, 9, 13, ... after program start. EARLIER:
// ticks from the start of an earlier batch to this one's (0: none).
struct ControlTimeCase {
    const char* name;
    int idle, earlier;
    int32_t time1, time2;
    int ticks;
    std::string t1, t3;
    size_t captions;
    bool full;  // the chart is full by the end
};

void PrintTo(const ControlTimeCase& c, std::ostream* out) { *out << c.name; }

class ControlTimes : public Cycle, public ::testing::WithParamInterface<ControlTimeCase> {};

TEST_P(ControlTimes, ResultsAtTheirChartSteps) {
    const ControlTimeCase& c = GetParam();
    SCOPED_TRACE(c.name);
    window.captions.clear();
    SetValue(5);
    Tick(c.idle);
    window.time1 = c.time1;
    window.time2 = c.time2;
    if (c.earlier > 0) {
        Code(1);
        Tick();
        Code(0);
        Tick(c.earlier - 1);
    }
    Code(3);
    Tick(c.ticks);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), c.t1);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T3), c.t3);
    EXPECT_EQ(window.captions.size(), c.captions);
    if (c.full) {
        EXPECT_EQ(window.timer.Tag, 385);  // the full chart stopped at W + 1
    }
}

INSTANTIATE_TEST_SUITE_P(Cycle, ControlTimes,
                         ::testing::Values(ControlTimeCase{"zero: at the first chart step", 10, 0, 0, 90, 10,
                                                           "5" + kDeg + "/0s", "", 2, false},
                                           ControlTimeCase{"zero, the start tick a chart step: on that tick", 8, 0, 0,
                                                           90, 1, "5" + kDeg + "/0s", "", 2, false},
                                           ControlTimeCase{"20.2 s after the earlier start: not on the start tick", 4,
                                                           404, 20, 90, 1, "", "", 3, false},
                                           ControlTimeCase{"equal: T1 then T3 at one step", 10, 0, 1, 1, 30,
                                                           "5" + kDeg + "/1s", "5" + kDeg + "/1s", 3, false},
                                           ControlTimeCase{"after the chart is full: never", 10, 0, 80, 82, 1800, "",
                                                           "", 1, true}));

TEST_F(Cycle, ElapsedTimeAcrossTheCounterWrap) {
    fake.tick = 0xFFFFFFFFu - 1500;
    window.time1 = 3;
    Code(4);
    Tick();
    EXPECT_GT(theCycle.STARTTIME, 0xFFFFF000u);
    Tick(3 * 20 + 4);
    EXPECT_LT(fake.tick, 5000u);  // wrapped
    EXPECT_EQ(theCycle.MIXTIME, 3u);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), "0" + kDeg + "/3s");
}

TEST_F(Cycle, DisplayFollowsThePlantOneUnitPerTick) {
    struct Case {
        double plant;
        int32_t shown;
    };
    for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-7.6, -8}, Case{0.49, 0}}) {
        SCOPED_TRACE(c.plant);
        testsupport::ResetRunState();
        SetValue(c.plant);
        Tick(20);
        EXPECT_EQ(theCycle.KONZISTENCE, c.shown);
    }
    testsupport::ResetRunState();
    SetValue(100);
    Tick(99);
    EXPECT_EQ(theCycle.KONZISTENCE, 99);
    Tick();
    EXPECT_EQ(theCycle.KONZISTENCE, 100);
    Tick(5);
    EXPECT_EQ(theCycle.KONZISTENCE, 100);
    EXPECT_EQ(window.needle.back(), 100.0);

    SetValue(-5);
    Tick(105);
    Code(1);
    window.time1 = 0;
    Tick(5);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), "-5" + kDeg + "/0s");
}

TEST_F(Cycle, FailedReadsAreLoggedAndTheTickGoesOn) {
    SetValue(20);
    Code(2);
    Tick(5);
    const uint32_t started = theCycle.STARTTIME;
    const auto before = LogMessages().size();

    Code(0);  // not seen while the reads fail
    Break(plantlink::NAMECONSISTENCYDEGREE);
    Break(plantlink::NAMEMIXER1ON);
    Tick(3);
    EXPECT_EQ(theCycle.SK, 255);
    EXPECT_TRUE(theCycle.START);
    EXPECT_TRUE(window.visible);         // the flag's last value stands
    EXPECT_EQ(theCycle.KONZISTENCE, 8);  // the display moved on
    const auto messages = LogMessages();
    ASSERT_EQ(messages.size(), before + 2);
    EXPECT_EQ(messages[before], "# Error MemShReadVar (3) W_Consistency_Degree");
    EXPECT_EQ(messages[before + 1], "# Error MemShReadVar (3) GI_Mixer1_on");

    Mend(plantlink::NAMECONSISTENCYDEGREE);
    Mend(plantlink::NAMEMIXER1ON);
    Code(2);
    Tick(3);
    EXPECT_EQ(theCycle.STARTTIME, started);  // the batch is not started again
}

// A read that fails tick after tick is logged once, summed up once a minute,
// and its end is logged: a plant gone for a day costs a few lines a minute.
TEST_F(Cycle, ARepeatedReadFailureIsSummedUpOnceAMinute) {
    const auto before = LogMessages().size();
    const int32_t ident = plantlink::IDENTMIXER1ON;
    plantlink::IDENTMIXER1ON = 99;  // the store does not know it
    Tick(3 * 1200 + 10);            // three minutes and a half second
    plantlink::IDENTMIXER1ON = ident;
    Break(plantlink::NAMEMIXER1ON);  // another failure
    Tick(5);
    Mend(plantlink::NAMEMIXER1ON);
    Tick(100);
    const auto messages = LogMessages();
    const std::vector<std::string> expected = {
        "# Error MemShReadVar (1) GI_Mixer1_on",
        "# Error MemShReadVar (1) GI_Mixer1_on repeated 1200 times",
        "# Error MemShReadVar (1) GI_Mixer1_on repeated 1200 times",
        "# Error MemShReadVar (1) GI_Mixer1_on repeated 1200 times",
        "# Error MemShReadVar (1) GI_Mixer1_on repeated 9 times",
        "# Error MemShReadVar (3) GI_Mixer1_on",
        "# Error MemShReadVar (3) GI_Mixer1_on repeated 4 times",
        "INFO: GI_Mixer1_on read again",
    };
    EXPECT_EQ(std::vector<std::string>(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end()),
              expected);
}

// A run that stalls for more than a second across a control time takes the
// result at the next chart step, with the seconds it was taken at, and says
// it was late. A control time moved below the seconds passed is never taken.
TEST_F(Cycle, AControlTimeJumpedOverIsTakenLate) {
    struct Case {
        const char* name;
        int32_t time1;
        uint32_t stall;       // ms the process stands still at STALLAT
        int32_t movedTo;      // -1: the slider stays
        std::string t1;       // the result
        const char* warning;  // nullptr: none
        int batchBefore = 0;  // ticks of a batch run just before, 0: none
        int stallAt = 30;     // ticks from the start
    };
    const std::string late = "WARNING: W_Consistency_T1 taken late at 4s, its control time is 3s";
    const Case cases[] = {
        {"no stall", 3, 0, -1, "7" + kDeg + "/3s", nullptr},
        {"a stall over it", 3, 2500, -1, "7" + kDeg + "/4s", late.c_str()},
        // The start is no chart step and the stall comes before the first:
        // the seconds of the batch before must not count.
        {"a stall over it at the start, after a longer batch", 1, 2500, -1, "7" + kDeg + "/2s",
         "WARNING: W_Consistency_T1 taken late at 2s, its control time is 1s", 201, 1},
        {"a stall from before the first chart step", 0, 0, -1, "7" + kDeg + "/0s", nullptr},
        {"moved below the seconds passed", 30, 0, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetRunState();
        SetValue(7);
        if (c.batchBefore > 0) {
            Code(2);
            Tick(c.batchBefore);
        }
        Code(0);
        Tick(20);
        const auto before = static_cast<std::ptrdiff_t>(LogMessages().size());
        window.time1 = c.time1;
        window.time2 = 90;
        Code(3);
        Tick(c.stallAt);
        if (c.movedTo >= 0) window.time1 = c.movedTo;
        fake.tick += c.stall;
        Tick(80);
        auto messages = LogMessages();
        messages.erase(messages.begin(), messages.begin() + before);
        EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), c.t1);
        if (c.warning) {
            EXPECT_EQ(std::count(messages.begin(), messages.end(), c.warning), 1);
        } else {
            EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                    [](const std::string& m) { return m.find("taken late") != std::string::npos; }),
                      0);
        }
    }
}

// A slider move sets the chart back to its left edge and its steps go on;
// a control second that passed while the chart was full stays unrecorded,
// and only a stall of the ticks themselves makes a result late.
TEST_F(Cycle, OnlyAStallOfTheTicksMakesAResultLate) {
    struct Case {
        const char* name;
        int32_t time2;
        int at;               // ticks from the start to the event
        uint32_t stall;       // ms the process stands still there
        bool slider;          // a slider is moved there
        std::string t3;       // the result
        const char* warning;  // nullptr: none
    };
    const Case cases[] = {
        {"a slider moved with the chart full, past the control time", 85, 1800, 0, true, "", nullptr},
        {"a slider moved with the chart full, before the control time", 88, 1720, 0, true, "7" + kDeg + "/88s",
         nullptr},
        {"a slider moved before the control time, the chart not full", 30, 400, 0, true, "7" + kDeg + "/30s", nullptr},
        {"a stall across the control second", 30, 590, 2500, false, "7" + kDeg + "/32s",
         "WARNING: W_Consistency_T3 taken late at 32s, its control time is 30s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetRunState();
        SetValue(7);
        Code(0);
        Tick(20);
        const auto before = static_cast<std::ptrdiff_t>(LogMessages().size());
        window.time1 = 0;
        window.time2 = c.time2;
        Code(3);
        Tick(c.at);
        if (c.slider) {
            monitor::SliderMoved();
            window.chart.ResetPosition();
            window.chart.SliderChart(1, 50);
        }
        fake.tick += c.stall;
        Tick(2000 - c.at);
        auto messages = LogMessages();
        messages.erase(messages.begin(), messages.begin() + before);
        EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T3), c.t3);
        if (c.warning) {
            EXPECT_EQ(messages, std::vector<std::string>{c.warning});
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{});
        }
    }
}

// A batch start clears the results of the batch before: the plant's three
// variables are emptied at once, and no caption of the new batch shows a
// text of the old one, whichever of its results comes first.
TEST_F(Cycle, ANewBatchShowsNothingOfTheBatchBefore) {
    struct Case {
        const char* name;
        int32_t time1, time2;
        int beforeDischarge, afterDischarge;  // ticks
        std::vector<std::string> captions;    // of the new batch
    };
    const std::string R0 = "20" + kDeg + "/0s", R1 = "20" + kDeg + "/1s", R2 = "20" + kDeg + "/2s",
                      R3 = "20" + kDeg + "/3s";
    const Case cases[] = {
        {"T3, then T1, then T2",
         2,
         1,
         70,
         5,
         {"Consistency", "        " + R1, R2 + "        " + R1, R2 + "    " + R3 + "    " + R1}},
        {"T2, then T1, then T3",
         2,
         3,
         4,
         80,
         {"Consistency", "    " + R0 + "    ", R2 + "    " + R0 + "    ", R2 + "    " + R0 + "    " + R3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A batch before with all three results: 40 at 1 s, 2 s and 3 s.
        Code(0);
        Tick();
        SetValue(40);
        Tick(45);
        window.time1 = 1;
        window.time2 = 2;
        Code(2);
        Tick(70);
        Code(128);
        Tick();
        ASSERT_EQ(window.captions.back(), "40" + kDeg + "/1s    40" + kDeg + "/3s    40" + kDeg + "/2s");
        Code(0);
        SetValue(20);
        Tick(30);

        window.captions.clear();
        window.time1 = c.time1;
        window.time2 = c.time2;
        Code(3);
        Tick();
        for (const char* name :
             {plantlink::NAMECONSISTENCY_T1, plantlink::NAMECONSISTENCY_T2, plantlink::NAMECONSISTENCY_T3})
            EXPECT_EQ(Result(name), "") << name;
        Tick(c.beforeDischarge);
        Code(128);
        Tick(1 + c.afterDischarge);
        EXPECT_EQ(window.captions, c.captions);
    }
}

TEST_F(Cycle, AValueThatCannotBeShownHoldsTheDisplay) {
    SetValue(12);
    Tick(12);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e12, -1e12}) {
        SCOPED_TRACE(bad);
        const auto before = LogMessages().size();
        SetValue(bad);
        Tick(5);
        EXPECT_EQ(theCycle.KONZISTENCE, 12);
        EXPECT_EQ(LogMessages().size(), before + 1);  // once per stretch
        SetValue(12);
        Tick();
    }
    EXPECT_EQ(LogMessages().back(), "WARNING: G_Mixer1_Consistency_Display is -1e+12, the display holds 12");
    SetValue(14);
    Tick(2);
    EXPECT_EQ(theCycle.KONZISTENCE, 14);
}

TEST_F(Cycle, AStoreDefiningTheFlagsLargerNeverOverrunsTheirBuffers) {
    // A valid store that defines the two one-byte variables with 64 bytes.
    MemShClose();
    store.reset();
    memsh::PlantStore::Remove();
    store = memsh::PlantStore::Create();
    ASSERT_TRUE(store);
    for (const auto& v : plantlink::kResolutionOrder) {
        const bool flag =
            v.name == std::string(plantlink::NAMEMIXER1ON) || v.name == std::string(plantlink::NAMECONSISTENCYDEGREE);
        ASSERT_GT(store->Define(v.name, flag ? 64 : v.size), 0);
    }
    ASSERT_TRUE(testsupport::LinkPlant());
    std::array<int32_t, 10> idents;
    for (size_t i = 0; i < idents.size(); ++i) idents[i] = *plantlink::kResolutionOrder[i].ident;

    char on[64], code[64];
    std::memset(on, 1, sizeof on);
    std::memset(code, 2, sizeof code);
    ASSERT_EQ(store->Put(store->Ident(plantlink::NAMEMIXER1ON), on, sizeof on), 0);
    ASSERT_EQ(store->Put(store->Ident(plantlink::NAMECONSISTENCYDEGREE), code, sizeof code), 0);
    SetValue(40);
    Tick(3);

    EXPECT_EQ(theCycle.SK, 2);  // the first byte of each
    EXPECT_TRUE(theCycle.START);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(plantlink::CONSISTENCYDISPLAY, 40.0);
    for (size_t i = 0; i < idents.size(); ++i) EXPECT_EQ(*plantlink::kResolutionOrder[i].ident, idents[i]);
}

// The marks of a batch's results on the chart: T1 in red, T3 in blue and
// the discharge result in green, each with its value and seconds.
TEST_F(Cycle, EachResultIsMarkedInItsColour) {
    std::vector<toolkit::TCanvas::TTextDrawn> drawn;
    window.image->Canvas.TextsDrawn = &drawn;
    SetValue(7);
    Tick(20);
    window.time1 = 2;
    window.time2 = 4;
    Code(3);
    Tick(20 * 6);
    Code(128);
    Tick();
    window.image->Canvas.TextsDrawn = nullptr;
    std::vector<std::pair<std::string, toolkit::TColor>> marks;
    for (const auto& t : drawn)
        if (t.Text.contains('/')) marks.emplace_back(t.Text.toStdString(), t.Color);
    const std::vector<std::pair<std::string, toolkit::TColor>> expected = {
        {"7/2", toolkit::clRed}, {"7/4", toolkit::clBlue}, {"7/6", toolkit::clGreen}};
    EXPECT_EQ(marks, expected);
}

// A result the plant goes on refusing holds back none of the others: each
// is written again on its own.
TEST_F(Cycle, AResultStillRefusedHoldsBackNoOther) {
    SetValue(30);
    Tick(30);
    window.time1 = 0;
    window.time2 = 0;
    Code(2);
    const int32_t ident3 = plantlink::IDENTCONSISTENCY_T3;
    plantlink::IDENTCONSISTENCY_T1 = 99;  // never taken in this test
    plantlink::IDENTCONSISTENCY_T3 = 99;
    Tick(12);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T3), "");
    plantlink::IDENTCONSISTENCY_T3 = ident3;  // the plant takes T3 again
    Tick();
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T3), "30" + kDeg + "/0s");
    EXPECT_EQ(LogMessages().back(), "INFO: W_Consistency_T3 written");
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), "");
}

}  // namespace
