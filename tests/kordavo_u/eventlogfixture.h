// The fixture of the event log's tests.
#pragma once

#include "tests/support/appfixture.h"

#include <filesystem>

using namespace kordavo_u;

class EventLog : public AppTest {
protected:
    void SetUp() override {
        std::filesystem::create_directory(work / "data");
        LOGFILENAME = (work / "data" / "kordavo.log").string();
    }
};
