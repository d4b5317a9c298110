// The plant's own libsh.so in place of the stand-in: the instrument takes
// whichever libsh.so the loader finds first, and LD_LIBRARY_PATH comes
// before its RUNPATH.
#include "tests/e2e/process.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The libsh.so files the loader initialised in a run of the instrument that
// ends early (no configuration), from its LD_DEBUG=libs report.
std::vector<std::string> LoadedPlantLibraries(const std::map<std::string, std::string>& extraEnv) {
    testsupport::TempDir root;
    testsupport::TempDir work;
    fs::create_directories(root / "mixsys");
    std::map<std::string, std::string> env = {{"LD_DEBUG", "libs"}, {"QT_QPA_PLATFORM", "offscreen"}};
    env.insert(extraEnv.begin(), extraEnv.end());
    auto exitCode = e2e::WaitExit(
        e2e::Start(e2e::InPrivateMixsys(root / "mixsys", work.path(), {KORDAVO_BIN}), env, work / "output.txt"), 20s);
    EXPECT_EQ(exitCode, 0);
    std::vector<std::string> loaded;
    for (const std::string& line : testsupport::ReadLines(work / "output.txt")) {
        const std::string init = "calling init: ";
        size_t at = line.find(init);
        if (at != std::string::npos && line.ends_with("/libsh.so")) loaded.push_back(line.substr(at + init.size()));
    }
    return loaded;
}

TEST(PlantLibrary, ThePlantsOwnCopyOnLdLibraryPathComesBeforeTheStandIn) {
    E2E_NEEDS_PRIVATE_MIXSYS();
    const fs::path standIn = fs::path(KORDAVO_BIN).parent_path() / "libsh.so";
    EXPECT_EQ(LoadedPlantLibraries({}), std::vector<std::string>{standIn.string()});

    testsupport::TempDir plant;
    fs::copy_file(standIn, plant / "libsh.so");
    EXPECT_EQ(LoadedPlantLibraries({{"LD_LIBRARY_PATH", plant.path().string()}}),
              std::vector<std::string>{(plant / "libsh.so").string()});
}

}  // namespace
