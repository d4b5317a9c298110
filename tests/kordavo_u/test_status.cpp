/*
 * Checks WRITESTATUS with the status file's folder present, absent throughout and created midway.
 * The count it logs is the number of attempts, which ends at ten, and each attempt costs one sleep
 * of 100, the successful one included.
 */
#include "statusfixture.h"

namespace {

TEST_F(Status, DeliveredAtTheFirstAttempt) {
    fs::create_directory(work / "supervisor");
    testsupport::WriteFile(STATUSFILENAME, "[General]\r\nStatus=1\r\n");
    EXPECT_TRUE(WRITESTATUS(2));
    EXPECT_EQ(testsupport::ReadFile(STATUSFILENAME), "[General]\r\nStatus=2\r\n");
    EXPECT_EQ(fake.sleeps, std::vector<uint32_t>{100});
    EXPECT_EQ(Supervisor(), std::vector<std::string>{"status.ini"});
    EXPECT_EQ(fs::directory_iterator(work / "data")->path().filename(), "kordavo.log");  // no work file there
    EXPECT_EQ(LogMessages().back(), "Write status [2]              count (1)");
}

TEST_F(Status, FolderMissingForTheWholeCall) {
    EXPECT_FALSE(WRITESTATUS(3));
    // The parentheses matter: they make ten elements of 100, where braces would make the two
    // elements 10 and 100.
    EXPECT_EQ(fake.sleeps, std::vector<uint32_t>(10, 100));
    EXPECT_FALSE(fs::exists(STATUSFILENAME));
    EXPECT_EQ(LogMessages().back(), "Write status [3]              count (10)");
}

TEST_F(Status, FolderAppearingDuringTheThirdWait) {
    fake.onSleep = [&](size_t n) {
        if (n == 3) fs::create_directory(work / "supervisor");
    };
    EXPECT_TRUE(WRITESTATUS(4));
    // Attempt 3 has already failed when its wait creates the folder, so attempt 4 delivers and
    // then sleeps too.
    EXPECT_EQ(fake.sleeps.size(), 4u);
    EXPECT_EQ(testsupport::ReadFile(STATUSFILENAME), "[General]\r\nStatus=4\r\n");
    EXPECT_EQ(Supervisor(), std::vector<std::string>{"status.ini"});
    EXPECT_EQ(LogMessages().back(), "Write status [4]              count (4)");
}

}  // namespace
