#include "tests/support/appfixture.h"

#include <sys/resource.h>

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
    CREATELOG();
    LOGWRITE("first");
    fake.time = {9, 5, 3, 7};
    LOGWRITE("second");
    EXPECT_EQ(testsupport::ReadFile(LOGFILENAME),
              "------------------\r\n"
              "0 - 07:04:09.045 - first\r\n"
              "0 - 09:05:03.007 - second\r\n");
}

TEST_F(EventLog, TimeStamps) {
    struct Case {
        toolkit::TimeOfDay time;
        const char* text;
    };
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
    CREATELOG();
    const std::string good = LOGFILENAME;
    LOGFILENAME = (work / "missing" / "kordavo.log").string();
    for (int i = 0; i < 3; ++i) LOGWRITE("lost");
    EXPECT_EQ(CHYBA_ZAPISU, 3);
    LOGFILENAME = good;
    LOGWRITE("kept");
    EXPECT_EQ(testsupport::ReadLines(good).back(), "3 - 07:04:09.045 - kept");
}

TEST_F(EventLog, LinesCutByAFullDiskAreTakenBackAndCounted) {
    const int lost = testsupport::InChild([] {
        testsupport::LimitFileSize(5);  // room for a part of the hyphen line only
        CREATELOG();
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

}  // namespace
