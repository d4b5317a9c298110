// The fixture of the status handshake's tests.
#pragma once

#include "tests/support/appfixture.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace kordavo_u;
namespace fs = std::filesystem;

// Gives a status test a data folder with a newly created log. SetUp sets LOGFILENAME before
// CreateLog, which writes there. The supervisor folder is left unmade: a test must create it
// before calling Supervisor(), whose directory_iterator throws otherwise.
class Status : public AppTest {
protected:
    void SetUp() override {
        fs::create_directory(work / "data");
        LOGFILENAME = (work / "data" / "kordavo.log").string();
        STATUSFILENAME = (work / "supervisor" / "status.ini").string();
        CreateLog();
    }

    // The names in the status file's folder.
    std::vector<std::string> Supervisor() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work / "supervisor"))
            names.push_back(entry.path().filename().string());
        return names;
    }
};
