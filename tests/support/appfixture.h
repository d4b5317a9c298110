// A working directory, a configuration root and a plant store for one test
// of the main module, with the operating-system services faked.
#pragma once

#include "kordavo_u/kordavo_u.h"
#include "plantlink/libsh.h"
#include "plantlink/memsh/plantstore.h"
#include "plantlink/plantvars.h"

#include "tests/support/plant.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class AppTest : public ::testing::Test {
protected:
    AppTest() : cwd_(work.path()), os_(fake) {
        fake.time = {7, 4, 9, 45};
        kordavo_u::CHYBA_ZAPISU = 0;
        std::filesystem::create_directories(root.path() / "mixsys" / "consist");
    }

    std::filesystem::path ConfigFile() const { return root.path() / "mixsys" / "consist" / "kordavo.ini"; }
    void WriteConfig(const std::string& text) { testsupport::WriteFile(ConfigFile(), text); }

    // The main module as start-up leaves it for a run in WORK: the five
    // paths into WORK, the log created afresh, the five threshold levels at
    // LEVEL and both control times at TIME.
    void StartedRun(int32_t level, int32_t time) {
        namespace u = kordavo_u;
        std::filesystem::create_directories(work / "data");
        u::LOGFILENAME = (work / "data" / "kordavo.log").string();
        u::STATUSFILENAME = (work / "status.ini").string();
        u::INIFILENAME = ConfigFile().string();
        u::SETTINGSFILENAME = (work / "settings.ini").string();
        u::CreateLog();
        for (int n = 1; n <= 5; ++n) u::SKONZ[n] = level;
        u::TIMECONTROL1 = u::TIMECONTROL2 = time;
    }

    // The plant's store with the ten variables.
    void MakeStore() {
        store = testsupport::MakePlantStore();
        ASSERT_TRUE(store);
    }

    // The log's messages, without the count and time stamp.
    std::vector<std::string> LogMessages() const { return testsupport::LogMessages(work / "data" / "kordavo.log"); }

    // NAME in the working folder, with the platform's separators, as the
    // instrument logs it.
    std::string Full(const std::string& name) const {
        return (std::filesystem::current_path() / name).make_preferred().string();
    }

    ~AppTest() override {
        MemShClose();
        store.reset();
        memsh::PlantStore::Remove();
    }

    testsupport::TempDir work;
    testsupport::TempDir root;
    testsupport::PrivateStoreName storeName;
    testsupport::FakeOs fake;
    std::unique_ptr<memsh::PlantStore> store;

private:
    testsupport::WorkingDir cwd_;
    toolkit::ScopedOs os_;
};
