// The fixture of the measurement cycle's tests: a real plant store, the tick
// counter driven by the test and a stand-in for the window.
#pragma once

#include "monitor/cycle.h"

#include "kordavo_u/kordavo_u.h"
#include "plantlink/libsh.h"
#include "plantlink/memsh/plantstore.h"
#include "plantlink/plantvars.h"
#include "tests/support/cyclewindow.h"
#include "tests/support/plant.h"
#include "tests/support/runstate.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using monitor::theCycle;
namespace fs = std::filesystem;

// The stand-in window, its captions also joining a trace of the plant calls.
class Window : public testsupport::CycleWindow {
public:
    std::vector<std::string>* trace = nullptr;  // plant calls and captions, in order

    void SetCaption(const std::string& c) override {
        CycleWindow::SetCaption(c);
        if (trace) trace->push_back("caption '" + c + "'");
    }
};

class Cycle : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "data");
        kordavo_u::LOGFILENAME = (dir / "data" / "kordavo.log").string();
        kordavo_u::CreateLog();
        store = testsupport::MakePlantStore();
        ASSERT_TRUE(store);
        ASSERT_TRUE(testsupport::LinkPlant());
        testsupport::ResetRunState();
        fake.tick = 1'000'000;
        Set(plantlink::NAMEMIXER1ON, 1);
    }
    void TearDown() override {
        MemShClose();
        store.reset();
        memsh::PlantStore::Remove();
    }

    void Set(const char* name, uint8_t value) { ASSERT_EQ(store->Put(store->Ident(name), &value, 1), 0); }
    void SetValue(double value) {
        ASSERT_EQ(store->Put(store->Ident(plantlink::NAMECONSISTENCYDISPLAY), &value, 8), 0);
    }
    void SetText(const char* name, const std::string& text) {
        ASSERT_EQ(store->Put(store->Ident(name), text.c_str(), text.size() + 1), 0);
    }
    void Code(uint8_t code) { Set(plantlink::NAMECONSISTENCYDEGREE, code); }
    std::string Result(const char* name) {
        char text[64] = {};
        EXPECT_EQ(store->Get(store->Ident(name), text), 0);
        return text;
    }
    // N ticks of 50 ms.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            fake.tick += 50;
            monitor::Timer1Timer(window);
        }
    }
    // Leaves VARIABLE as a writer that died mid-write leaves it: reads fail.
    void Break(const char* name) { store->Raw().table[store->Ident(name) - 1].seq.fetch_add(1); }
    void Mend(const char* name) { store->Raw().table[store->Ident(name) - 1].seq.fetch_add(1); }

    std::vector<std::string> LogMessages() const { return testsupport::LogMessages(kordavo_u::LOGFILENAME); }

    testsupport::TempDir dir;
    testsupport::PrivateStoreName storeName;
    testsupport::FakeOs fake;
    toolkit::ScopedOs os{fake};
    std::unique_ptr<memsh::PlantStore> store;
    Window window;
};

inline const std::string kDeg = "\xC2\xB0";
