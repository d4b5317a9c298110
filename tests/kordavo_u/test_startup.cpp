/*
 * Runs StartUp on configuration files and plant stores laid out in the fixture's folders, and
 * judges it by its log messages, the status file and the globals it fills. One run goes through to
 * FinalStage; others lack or spoil one input and show how far start-up gets. The status file tells
 * the stages apart: 1 once its path is known, 2 when start-up is complete, 4 after FinalStage.
 */
#include "startupfixture.h"

namespace {

// S3 is not a number and S4 is absent, and both must come out as 0, while S5 shows that a negative
// value is kept. The backslash in SettingsPath has to end up as a folder separator, since the log
// is expected to name data/settings.ini.
const char kGoodConfig[] =
    "[General]\r\n"
    "StatusFilePath=status.ini\r\n"
    "SettingsPath=data\\settings.ini\r\n"
    "[S_Consistency]\r\n"
    "S1=30\r\nS2=45\r\nS3=x\r\nS5=-5\r\n"
    "TimeControl1=20\r\nTimeControl2=60\r\n";

TEST_F(Startup, CompleteStartResolvesTheTenVariablesInOrder) {
    WriteConfig(kGoodConfig);
    MakeStore();
    ASSERT_TRUE(StartUp(root.path()));

    std::vector<std::string> expected = {
        "------------------",
        "LogFileName " + Full("data/kordavo.log"),
        "IniFile  " + ConfigFile().string(),
        "StatusFileName " + Full("status.ini"),
        "Write status [1]              count (1)",
        "SettingsFileName " + Full("data/settings.ini"),
        "MemShOpen 1",
    };
    expected.insert(expected.end(), testsupport::kIdentLines.begin(), testsupport::kIdentLines.end());
    expected.insert(expected.end(), {"Write status [2]              count (1)", "***"});
    EXPECT_EQ(LogMessages(), expected);
    EXPECT_EQ(testsupport::ReadLines(work / "data" / "kordavo.log")[1].substr(0, 4), "0 - ");
    EXPECT_EQ(Status(), "[General]\r\nStatus=2\r\n");
    EXPECT_EQ(SKONZ[1], 30);
    EXPECT_EQ(SKONZ[2], 45);
    EXPECT_EQ(SKONZ[3], 0);
    EXPECT_EQ(SKONZ[4], 0);
    EXPECT_EQ(SKONZ[5], -5);
    EXPECT_EQ(TIMECONTROL1, 20);
    EXPECT_EQ(TIMECONTROL2, 60);
    EXPECT_EQ(plantlink::IDENTRECIPECODE, 4);
    EXPECT_EQ(plantlink::IDENTCONSISTENCY_T3, 10);

    FinalStage();
    const auto messages = LogMessages();
    const std::vector<std::string> tail(messages.end() - 3, messages.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"finalization", "MemShClose 1", "Write status [4]              count (1)"}));
    EXPECT_EQ(Status(), "[General]\r\nStatus=4\r\n");
    EXPECT_FALSE(fs::exists(work / "data" / "kordavo.wrk"));
}

TEST_F(Startup, EarlyEnds) {
    struct Case {
        const char* name;
        const char* config;  // nullptr: no configuration file
        bool store;
        std::string lastLine;
        const char* status;  // nullptr: no status file
    };
    // Ordered by how far start-up gets. Without a status path no status file can appear; once the
    // path is known, status 1 is written and stays there when a later step fails. The third case
    // also writes its section and key in lower case, and its status file proves that they are
    // still found.
    const Case cases[] = {
        {"no configuration file", nullptr, true, "# Not found StatusFilePath in [General]", nullptr},
        {"empty status path", "[General]\r\nStatusFilePath=\r\nSettingsPath=s.ini\r\n", true,
         "# Not found StatusFilePath in [General]", nullptr},
        {"no settings path", "[general]\r\nstatusfilepath=status.ini\r\n", true,
         "# Not found SettingsFilePath in [General]", "[General]\r\nStatus=1\r\n"},
        {"no plant store", kGoodConfig, false, "# Error MemShOpen -1", "[General]\r\nStatus=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A status file left by the case before would pass for one written by this case.
        fs::remove(work / "status.ini");
        fs::remove(ConfigFile());
        if (c.config) WriteConfig(c.config);
        // The last case's store let go first: on Windows a store lives, and
        // keeps its name, while its maker holds it.
        store.reset();
        memsh::PlantStore::Remove();
        if (c.store) MakeStore();

        EXPECT_FALSE(StartUp(root.path()));
        const auto messages = LogMessages();
        EXPECT_EQ(messages.back(), c.lastLine);
        EXPECT_EQ(fs::exists(work / "status.ini"), c.status != nullptr);
        if (c.status) {
            EXPECT_EQ(Status(), c.status);
        }
        EXPECT_FALSE(fs::exists(work / "data" / "kordavo.wrk"));
        if (!c.config) {
            EXPECT_EQ(messages,
                      (std::vector<std::string>{"------------------", "LogFileName " + Full("data/kordavo.log"),
                                                "# IniFile not found " + ConfigFile().string(),
                                                "# Not found StatusFilePath in [General]"}));
        }
    }
}

TEST_F(Startup, ConfigurationThatCannotBeReadIsLoggedAsSuchAndEndsStartUp) {
    // A folder in the file's place exists but cannot be read as a file, which must be logged
    // differently from a missing one.
    ExpectConfigurationUnreadable([](const fs::path& p) { fs::create_directory(p); });
}

TEST_F(Startup, DataFolderThatCannotBeMadeCostsOnlyLogLines) {
    testsupport::WriteFile(work / "data", "a regular file where the folder belongs");
    WriteConfig(kGoodConfig);
    MakeStore();
    EXPECT_TRUE(StartUp(root.path()));
    // Every line is lost and counted, the hyphen line and the start-up
    // records; the status does not depend on the data folder and arrives.
    EXPECT_EQ(CHYBA_ZAPISU, 1 + 18);
    EXPECT_EQ(testsupport::ReadFile(work / "data"), "a regular file where the folder belongs");
    EXPECT_EQ(testsupport::ReadFile(work / "status.ini"), "[General]\r\nStatus=2\r\n");
    FinalStage();
    EXPECT_EQ(testsupport::ReadFile(work / "status.ini"), "[General]\r\nStatus=4\r\n");
}

}  // namespace
