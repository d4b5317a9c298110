/*
 * These tests drive the event log through CreateLog, which starts a run's file, and LOGWRITE,
 * which adds one line to it, then read the file back. LOGFILENAME, theLogLimit and CHYBA_ZAPISU,
 * the running count of lost lines, are globals both calls share, so a test changes them between
 * calls to provoke a failure. The count stands at the front of each later line, which is how a
 * loss shows in the log itself. Time comes from the fake clock, at 07:04:09.045 unless a test sets
 * it.
 */
#include "tests/support/appfixture.h"

#include <cstdlib>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace kordavo_u;

namespace {

class EventLog : public AppTest {
protected:
    void SetUp() override {
        std::filesystem::create_directory(work / "data");
        LOGFILENAME = (work / "data" / "kordavo.log").string();
    }
};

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

TEST_F(EventLog, LinesCutByAFullDiskAreTakenBackAndCounted) {
    const int lost = testsupport::InChild([] {
        // The hyphen line needs 20 bytes with its CR LF. The five that fit are removed again, so
        // the finished file starts with "first", whose count is already 1.
        testsupport::LimitFileSize(5);  // room for a part of the hyphen line only
        CreateLog();
        testsupport::LimitFileSize(RLIM_INFINITY);
        LOGWRITE("first");
        // Ten more bytes cannot hold either line. Had a cut piece stayed behind, it would stand in
        // front of "room again" in the file.
        testsupport::LimitFileSize(std::filesystem::file_size(LOGFILENAME) + 10);
        LOGWRITE("cut short by the full disk");
        LOGWRITE("cut short again");
        testsupport::LimitFileSize(RLIM_INFINITY);
        LOGWRITE("room again");
        return CHYBA_ZAPISU;
    });
    EXPECT_EQ(lost, 3);
    EXPECT_EQ(testsupport::ReadFile(LOGFILENAME),
              "1 - 07:04:09.045 - first\r\n"
              "3 - 07:04:09.045 - room again\r\n");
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

// Under a service manager the failures and warnings reach its journal too;
// the log's own lines are the same either way.
TEST_F(EventLog, FailuresAndWarningsGoToTheJournalUnderAServiceManager) {
    struct Case {
        const char* variable;  // nullptr: started by hand
        const char* journal;
    };
    // Either variable alone is enough. Messages starting with "#" or "WARNING" reach stderr, while
    // "***" and the INFO line stay in the file only.
    const Case cases[] = {
        {nullptr, ""},
        {"INVOCATION_ID",
         "# Error MemShOpen -1\nWARNING: stale quit file found, deleting it...\n#  unwritten status\n"},
        {"JOURNAL_STREAM",
         "# Error MemShOpen -1\nWARNING: stale quit file found, deleting it...\n#  unwritten status\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "by hand");
        ::unsetenv("INVOCATION_ID");
        ::unsetenv("JOURNAL_STREAM");
        if (c.variable) ::setenv(c.variable, "8:9", 1);
        CreateLog();
        ::testing::internal::CaptureStderr();
        for (const char* message : {"***", "# Error MemShOpen -1", "INFO: quit file found, exiting...",
                                    "WARNING: stale quit file found, deleting it...", "#  unwritten status"})
            LOGWRITE(message);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.journal);
        // The hyphen line and the five messages, in all three cases.
        EXPECT_EQ(LogMessages().size(), 6u);
    }
    ::unsetenv("INVOCATION_ID");
    ::unsetenv("JOURNAL_STREAM");
}

// The log is made with mode 0644 whatever the umask, and never written
// through a link someone planted in its place.
TEST_F(EventLog, MadeWithItsOwnModeAndNeverThroughALink) {
    const std::filesystem::path victim = work / "victim";
    testsupport::WriteFile(victim, "the user's own file\n");
    std::filesystem::create_symlink(victim, LOGFILENAME);
    // With no umask bits set, a file created with a wider mode such as 0666 would show up as such
    // below.
    const mode_t umask = ::umask(0);
    CreateLog();
    ::umask(umask);
    struct stat st {};
    // lstat looks at the name itself. stat would follow a link left in place and report the victim
    // as a regular file.
    ASSERT_EQ(::lstat(LOGFILENAME.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // The link is put in after CreateLog, so this time LOGWRITE itself has to refuse it, and the
    // refused line is counted as lost.
    std::filesystem::remove(LOGFILENAME);
    std::filesystem::create_symlink(victim, LOGFILENAME);
    LOGWRITE("a line");
    EXPECT_EQ(CHYBA_ZAPISU, 1);
    EXPECT_EQ(testsupport::ReadFile(victim), "the user's own file\n");
}

}  // namespace
