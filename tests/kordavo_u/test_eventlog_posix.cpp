// The event log on POSIX: a full disk, the journal under a service manager,
// modes and links.
#include "eventlogfixture.h"

#include <cstdlib>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

TEST_F(EventLog, LinesCutByAFullDiskAreTakenBackAndCounted) {
    const int lost = testsupport::InChild([] {
        testsupport::LimitFileSize(5);  // room for a part of the hyphen line only
        CreateLog();
        testsupport::LimitFileSize(RLIM_INFINITY);
        LOGWRITE("first");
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

// Under a service manager the failures and warnings reach its journal too;
// the log's own lines are the same either way.
TEST_F(EventLog, FailuresAndWarningsGoToTheJournalUnderAServiceManager) {
    struct Case {
        const char* variable;  // nullptr: started by hand
        const char* journal;
    };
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
    const mode_t umask = ::umask(0);
    CreateLog();
    ::umask(umask);
    struct stat st {};
    ASSERT_EQ(::lstat(LOGFILENAME.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    std::filesystem::remove(LOGFILENAME);
    std::filesystem::create_symlink(victim, LOGFILENAME);
    LOGWRITE("a line");
    EXPECT_EQ(CHYBA_ZAPISU, 1);
    EXPECT_EQ(testsupport::ReadFile(victim), "the user's own file\n");
}

}  // namespace
