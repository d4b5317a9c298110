// The fixture of start-up's tests.
#pragma once

#include "tests/support/appfixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace kordavo_u;
namespace fs = std::filesystem;

class Startup : public AppTest {
protected:
    std::string Status() const { return testsupport::ReadFile(work / "status.ini"); }

    // PUT makes something that cannot be read in the configuration file's
    // place: start-up says so and ends.
    void ExpectConfigurationUnreadable(const std::function<void(const fs::path&)>& put) {
        fs::remove(ConfigFile());
        put(ConfigFile());
        EXPECT_FALSE(StartUp(root.path()));
        EXPECT_EQ(LogMessages(),
                  (std::vector<std::string>{"------------------", "LogFileName " + Full("data/kordavo.log"),
                                            "# IniFile cannot be read " + ConfigFile().string(),
                                            "# Not found StatusFilePath in [General]"}));
    }
};
