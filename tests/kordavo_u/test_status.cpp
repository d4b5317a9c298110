#include "tests/support/appfixture.h"

using namespace kordavo_u;
namespace fs = std::filesystem;

namespace {

class Status : public AppTest {
protected:
    void SetUp() override {
        fs::create_directory(work / "data");
        LOGFILENAME = (work / "data" / "kordavo.log").string();
        WORKNAME = (work / "data" / "kordavo.wrk").string();
        STATUSFILENAME = (work / "supervisor" / "status.ini").string();
        CREATELOG();
    }
};

TEST_F(Status, DeliveredAtTheFirstAttempt) {
    fs::create_directory(work / "supervisor");
    testsupport::WriteFile(STATUSFILENAME, "[General]\r\nStatus=1\r\n");
    EXPECT_TRUE(WRITESTATUS(2));
    EXPECT_EQ(testsupport::ReadFile(STATUSFILENAME), "[General]\r\nStatus=2\r\n");
    EXPECT_EQ(fake.sleeps, std::vector<uint32_t>{100});
    EXPECT_FALSE(fs::exists(WORKNAME));
    EXPECT_EQ(LogMessages().back(), "Write status [2]              count (1)");
}

TEST_F(Status, FolderMissingForTheWholeCall) {
    EXPECT_FALSE(WRITESTATUS(3));
    EXPECT_EQ(fake.sleeps, std::vector<uint32_t>(10, 100));
    EXPECT_FALSE(fs::exists(WORKNAME));
    EXPECT_FALSE(fs::exists(STATUSFILENAME));
    EXPECT_EQ(LogMessages().back(), "Write status [3]              count (10)");
}

TEST_F(Status, FolderAppearingDuringTheThirdWait) {
    fake.onSleep = [&](size_t n) {
        if (n == 3) fs::create_directory(work / "supervisor");
    };
    EXPECT_TRUE(WRITESTATUS(4));
    EXPECT_EQ(fake.sleeps.size(), 4u);
    EXPECT_EQ(testsupport::ReadFile(STATUSFILENAME), "[General]\r\nStatus=4\r\n");
    EXPECT_FALSE(fs::exists(WORKNAME));
    EXPECT_EQ(LogMessages().back(), "Write status [4]              count (4)");
}

TEST_F(Status, WorkFileThatCannotBeWritten) {
    fs::create_directory(work / "supervisor");
    WORKNAME = (work / "nodata" / "kordavo.wrk").string();
    EXPECT_FALSE(WRITESTATUS(1));
    const auto messages = LogMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "# Cannot write " + WORKNAME);
    EXPECT_EQ(messages.back(), "Write status [1]              count (10)");
    EXPECT_FALSE(fs::exists(STATUSFILENAME));
}

}  // namespace
