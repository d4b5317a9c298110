// The measurement cycle's calls of the plant library as the program makes
// them, seen by PlantCallSpy (POSIX only).
#include "cyclefixture.h"
#include "tests/support/plantcalls.h"

namespace {

TEST_F(Cycle, OrderOfThePlantCallsAndCaptionsWithinATick) {
    std::vector<std::string> trace;
    auto name = [](int32_t ident) -> std::string {
        for (const auto& v : plantlink::kResolutionOrder)
            if (*v.ident == ident) return v.name;
        return "?";
    };
    testsupport::PlantCallSpy plant;
    plant.onRead = [&](int32_t ident, const void*) { trace.push_back("read " + name(ident)); };
    plant.onWrite = [&](int32_t ident, const char* text) {
        trace.push_back("write " + name(ident) + " '" + text + "'");
    };
    window.trace = &trace;

    // Chart steps fall on ticks 5, 9, 13, ...; each case runs BEFORE ticks,
    // then traces one tick with batch code CODE.
    const std::string R = "5" + kDeg + "/1s";
    struct Case {
        const char* name;
        int before;
        uint8_t code;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a batch start on a chart step (tick 9)",
         8,
         2,
         {"read W_Consistency_Degree", "read G_Mixer1_Order_Code", "read G_Mixer1_Recipe_Code",
          "read G_Mixer1_Batch_State", "read G_Mixer1_Batch_Volume", "write W_Consistency_T1 ''",
          "write W_Consistency_T2 ''", "write W_Consistency_T3 ''", "caption 'Consistency'", "read GI_Mixer1_on",
          "read G_Mixer1_Consistency_Display"}},
        {"a chart step with T1 and T3 due (tick 29, 1 s)",
         19,
         2,
         {"read W_Consistency_Degree", "read GI_Mixer1_on", "read G_Mixer1_Consistency_Display",
          "write W_Consistency_T1 '" + R + "'", "caption '" + R + "        '", "write W_Consistency_T3 '" + R + "'",
          "caption '" + R + "        " + R + "'"}},
        {"a discharge",
         0,
         128,
         {"read W_Consistency_Degree", "write W_Consistency_T2 '" + R + "'",
          "caption '" + R + "    " + R + "    " + R + "'", "read GI_Mixer1_on", "read G_Mixer1_Consistency_Display"}},
    };
    SetValue(5);
    window.time1 = window.time2 = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tick(c.before);
        Code(c.code);
        trace.clear();
        Tick();
        EXPECT_EQ(trace, c.calls);
    }
}

// Every read lands in a zeroed buffer: a variable the store defines
// smaller than the instrument's buffer leaves zeroes in the rest, never
// bytes of the stack or of an earlier batch.
TEST_F(Cycle, ReadsLandInZeroedBuffers) {
    testsupport::PlantCallSpy plant;
    int reads = 0, dirty = 0;
    plant.onRead = [&](int32_t, const void* buffer) {
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        ++reads;
        for (size_t i = 0; i < plantlink::kDescriptorSize; ++i) dirty += bytes[i] != 0;
    };
    SetText(plantlink::NAMEORDERCODE, "ORDER-0001");
    SetValue(1e300);  // no zero byte in it
    Code(1);
    Tick(2);
    Code(0);
    Tick();
    Code(2);
    Tick();
    EXPECT_EQ(reads, 4 * 3 + 2 * 4);
    EXPECT_EQ(dirty, 0);
}

TEST_F(Cycle, AResultThePlantRefusedIsWrittenAgainUntilItIsTaken) {
    SetValue(30);
    Tick(30);
    window.time1 = 0;
    Code(2);
    const int32_t ident = plantlink::IDENTCONSISTENCY_T1;
    plantlink::IDENTCONSISTENCY_T1 = 99;  // the plant does not take it
    Tick(12);
    EXPECT_EQ(window.captions.back(), "30" + kDeg + "/0s        ");
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), "");
    auto messages = LogMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "# Error MemShWriteVar (1) W_Consistency_T1"), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "WARNING: W_Consistency_T1 '' dropped unsent, '30" + kDeg + "/0s' waits in its place"),
              1);

    // Once taken, it is written no more: one write, one line, over many ticks.
    testsupport::PlantCallSpy plant;
    int writes = 0;
    plant.onWrite = [&](int32_t id, const char*) { writes += id == ident; };
    plantlink::IDENTCONSISTENCY_T1 = ident;  // it takes it again
    Tick();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T1), "30" + kDeg + "/0s");
    EXPECT_EQ(LogMessages().back(), "INFO: W_Consistency_T1 written");
    Tick(100);
    EXPECT_EQ(writes, 1);
    messages = LogMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "INFO: W_Consistency_T1 written"), 1);

    // A refused T2 that the next batch start's empty text replaces never
    // reached the plant: the log says so, and says nothing of it written.
    const int32_t ident2 = plantlink::IDENTCONSISTENCY_T2;
    plantlink::IDENTCONSISTENCY_T2 = 99;
    Tick(20);
    Code(128);
    Tick();
    Code(0);
    Tick();
    plantlink::IDENTCONSISTENCY_T2 = ident2;
    Code(1);
    Tick(5);
    EXPECT_EQ(Result(plantlink::NAMECONSISTENCY_T2), "");
    messages = LogMessages();
    EXPECT_EQ(messages.back(), "WARNING: W_Consistency_T2 '30" + kDeg + "/6s' dropped unsent, '' written in its place");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "INFO: W_Consistency_T2 written"), 0);
}

}  // namespace
