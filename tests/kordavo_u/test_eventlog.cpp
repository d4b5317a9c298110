#include "eventlogfixture.h"

#include <cstdlib>

namespace {

TEST_F(EventLog, LinesCarryCountTimeAndCrLf) {
    testsupport::WriteFile(LOGFILENAME, "the previous run's log\r\n");
    CreateLog();
    LOGWRITE("first");
    fake.time = {9, 5, 3, 7};
    LOGWRITE("second");
    // The second line takes its time from the clock at the moment of the write, not from
    // CreateLog. The hyphen line alone has no count and no time.
    EXPECT_EQ(testsupport::ReadFile(LOGFILENAME),
              "------------------\r\n"
              "0 - 07:04:09.045 - first\r\n"
              "0 - 09:05:03.007 - second\r\n");
    // The previous run's log is kept, one generation.
    EXPECT_EQ(testsupport::ReadFile(LOGFILENAME + ".1"), "the previous run's log\r\n");
    // Another start moves this run's log to ".1" over the older text, so only the latest previous
    // run survives.
    CreateLog();
    EXPECT_EQ(testsupport::ReadLines(LOGFILENAME + ".1").back(), "0 - 09:05:03.007 - second");
}

TEST_F(EventLog, TimeStamps) {
    struct Case {
        toolkit::TimeOfDay time;
        const char* text;
    };
    // Hours, minutes and seconds are padded to two digits and milliseconds to three: 7 ms gives
    // "007" and 50 ms gives "050". The separator is part of the returned text.
    const Case cases[] = {
        {{0, 0, 0, 0}, "00:00:00.000 - "},
        {{9, 5, 3, 7}, "09:05:03.007 - "},
        {{23, 59, 59, 999}, "23:59:59.999 - "},
        {{12, 30, 45, 50}, "12:30:45.050 - "},
    };
    for (const Case& c : cases) {
        fake.time = c.time;
        EXPECT_EQ(CAS(), c.text);
    }
}

TEST_F(EventLog, LostLinesAreCountedOnLaterLines) {
    CreateLog();
    const std::string good = LOGFILENAME;
    // The folder "missing" is never made, so each of the three writes fails and raises the count
    // by one.
    LOGFILENAME = (work / "missing" / "kordavo.log").string();
    for (int i = 0; i < 3; ++i) LOGWRITE("lost");
    EXPECT_EQ(CHYBA_ZAPISU, 3);
    LOGFILENAME = good;
    LOGWRITE("kept");
    EXPECT_EQ(testsupport::ReadLines(good).back(), "3 - 07:04:09.045 - kept");
}

// A failure repeated for months cannot fill the disk: past its bound the
// log takes one line that says so, and no more.
TEST_F(EventLog, TheLogStopsAtItsBoundWithALineThatSaysSo) {
    const uint64_t bound = theLogLimit;
    theLogLimit = 400;
    CreateLog();
    for (int i = 0; i < 20; ++i) LOGWRITE("# Error MemShReadVar (6) GI_Mixer1_on");
    const uint64_t size = std::filesystem::file_size(LOGFILENAME);
    const auto lines = testsupport::ReadLines(LOGFILENAME);
    EXPECT_LE(size, 400u);
    // 20 bytes of hyphens and 4 × 58 make 252. The closing line adds 68, so the file ends at 320
    // bytes, under the bound of 400.
    EXPECT_EQ(lines.size(), 6u);  // the hyphens, four lines of 58 bytes and the last one
    EXPECT_EQ(lines.back(), "1 - 07:04:09.045 - # Event log full at 400 bytes: no further lines");
    // Four of the 20 calls were written and 16 were lost. The closing line shows 1 because it was
    // written when the first of them was refused.
    EXPECT_EQ(CHYBA_ZAPISU, 16);
    LOGWRITE("later");
    EXPECT_EQ(std::filesystem::file_size(LOGFILENAME), size);

    CreateLog();  // the next run writes again
    LOGWRITE("next run");
    // "later" was the 17th loss. CreateLog starts a new file but leaves the count as it is.
    EXPECT_EQ(testsupport::ReadLines(LOGFILENAME).back(), "17 - 07:04:09.045 - next run");
    // The bound is a global that outlives this test. The checks above are EXPECTs, which do not
    // return on failure, so the restore is still reached.
    theLogLimit = bound;
}

}  // namespace
