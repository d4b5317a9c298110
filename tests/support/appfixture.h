// A working directory, a configuration root and a plant store for one test
// of the main module, with the operating-system services faked.
#pragma once

#include "app/kordavo_u.h"
#include "plantlink/libsh.h"
#include "plantlink/memsh/plantstore.h"
#include "plantlink/plantvars.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class AppTest : public ::testing::Test {
protected:
    static constexpr char kStamp[] = "07:04:09.045 - ";

    AppTest() : cwd_(work.path()), os_(fake) {
        fake.time = {7, 4, 9, 45};
        kordavo_u::CHYBA_ZAPISU = 0;
        std::filesystem::create_directories(root.path() / "mixsys" / "consist");
    }

    std::filesystem::path ConfigFile() const {
        return root.path() / "mixsys" / "consist" / "kordavo.ini";
    }
    void WriteConfig(const std::string& text) { testsupport::WriteFile(ConfigFile(), text); }

    // The plant's store with the ten variables.
    void MakeStore() {
        memsh::PlantStore::Remove();
        store = memsh::PlantStore::Create();
        ASSERT_TRUE(store);
        for (const auto& v : plantlink::RESOLUTIONORDER) ASSERT_GT(store->Define(v.name, v.size), 0);
    }

    // The log's messages, without the count and time stamp ("0 - hh:mm:ss.zzz - ").
    std::vector<std::string> LogMessages() const {
        std::vector<std::string> messages;
        for (const std::string& line : testsupport::ReadLines(work / "data" / "kordavo.log")) {
            const std::string stamp = std::string(" - ") + kStamp;
            size_t at = line.find(stamp);
            messages.push_back(at == std::string::npos ? line : line.substr(at + stamp.size()));
        }
        return messages;
    }

    std::string Full(const std::string& name) const {
        return (std::filesystem::current_path() / name).string();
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
