// The variable store on Windows: a named section that one process makes and
// another reads and writes through libsh.dll; a section's name lives with its
// maker, and one made anew under the name is told from the old one.
#include "plantlink/libsh.h"
#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/plantstore.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <windows.h>

using memsh::PlantStore;

namespace {

class StoreWin : public ::testing::Test {
protected:
    void SetUp() override {
        store = PlantStore::Create();
        ASSERT_TRUE(store);
        flag = store->Define("GI_Mixer1_on", 1);
        text = store->Define("W_Consistency_T1", 64);
        ASSERT_GT(flag, 0);
        ASSERT_GT(text, 0);
    }
    void TearDown() override { MemShClose(); }

    // The instrument's link to NAME, 0 when it could not be made.
    static int32_t Linked(const char* name) { return MemShOpen("kordavo") == 1 ? MemShGetIdentVarName(name) : 0; }
    // The plant lets go of its store and makes another under the name, with
    // the variables in another order; nullptr when it could not.
    std::unique_ptr<PlantStore> Anew() {
        store.reset();
        auto next = PlantStore::Create();
        if (!next || next->Define("W_Consistency_T1", 64) <= 0 || next->Define("GI_Mixer1_on", 1) <= 0) return nullptr;
        return next;
    }

    std::string Text(const PlantStore& s) const {
        char buffer[64] = {};
        EXPECT_EQ(s.Get(s.Ident("W_Consistency_T1"), buffer), 0);
        return buffer;
    }
    static int Peer(const std::wstring& args, unsigned long* id = nullptr) {
        return testsupport::RunBeside(L"storepeer.exe", args, id);
    }
    // Leaves VARIABLE held odd by the process ID, as a writer does mid-write.
    void HeldBy(int32_t ident, DWORD id) {
        auto& seq = store->Raw().table[ident - 1].seq;
        seq.store(static_cast<uint64_t>(id) << 32 | ((seq.load() | 1u) & 0xFFFFFFFFu));
    }

    testsupport::PrivateStoreName name;
    std::unique_ptr<PlantStore> store;
    int32_t flag = 0, text = 0;
};

TEST_F(StoreWin, AnotherProcessReadsAndWritesThroughTheLibrary) {
    const uint8_t on = 1;
    ASSERT_EQ(store->Put(flag, &on, 1), 0);
    EXPECT_EQ(Peer(L"GI_Mixer1_on W_Consistency_T1 65\u00B0/6s"), 101);
    // The text as the peer's command line gave it: in the system's code page.
    EXPECT_EQ(Text(*store).substr(0, 2), "65");
    EXPECT_EQ(Text(*store).substr(Text(*store).size() - 3), "/6s");
}

// The name lives with its maker: once the plant has let go of its store,
// there is none to open.
TEST_F(StoreWin, TheNameGoesWithTheStoresMaker) {
    ASSERT_EQ(MemShOpen("kordavo"), 1);
    EXPECT_EQ(MemShClose(), 1);
    store.reset();
    EXPECT_EQ(MemShOpen("kordavo"), memsh::kOpenMissing);
}

// A writer gone mid-write is taken over by the next write; a live holder
// keeps its variable, and the calls answer busy instead of waiting for it.
TEST_F(StoreWin, AVariableHeldByAWriterIsBusyOnlyWhileTheWriterLives) {
    const int32_t linked = Linked("W_Consistency_T1");
    ASSERT_GT(linked, 0);
    HeldBy(text, GetCurrentProcessId());
    char buffer[64] = {};
    EXPECT_EQ(MemShReadVar(linked, buffer), memsh::kBusy);
    EXPECT_EQ(MemShWriteVar(linked, "41"), memsh::kBusy);

    unsigned long gone = 0;
    ASSERT_EQ(Peer(L"GI_Mixer1_on GI_Mixer1_on \"\"", &gone), 100);
    HeldBy(text, gone);
    EXPECT_EQ(MemShWriteVar(linked, "42"), 0);
    EXPECT_EQ(Text(*store), "42");
}

// The plant ends without removing its store and makes a new one under the
// name, with the variables in another order: a write never lands in the
// old one, and the next finds its name in the new one.
TEST_F(StoreWin, AStoreMadeAnewUnderTheNameIsToldFromTheOldOne) {
    const int32_t linked = Linked("W_Consistency_T1");
    ASSERT_GT(linked, 0);
    auto next = Anew();
    ASSERT_TRUE(next);
    EXPECT_EQ(MemShWriteVar(linked, "lost?"), memsh::kNoStore);
    EXPECT_EQ(MemShWriteVar(linked, "43"), 0);
    EXPECT_EQ(Text(*next), "43");
}

// An orderly removal: the link lets the retired store go at its next call
// and reads the new one at once.
TEST_F(StoreWin, ARemovedStoreIsLetGoForTheNewOne) {
    const int32_t linked = Linked("GI_Mixer1_on");
    ASSERT_GT(linked, 0);
    ASSERT_TRUE(PlantStore::Remove());
    auto next = Anew();
    ASSERT_TRUE(next);
    const uint8_t on = 7;
    ASSERT_EQ(next->Put(next->Ident("GI_Mixer1_on"), &on, 1), 0);
    uint8_t seen = 0;
    EXPECT_EQ(MemShReadVar(linked, &seen), 0);
    EXPECT_EQ(seen, 7);
}

// The plant's view and the library's view of one section are one memory:
// a read while the plant writes gets one text or the other, whole.
TEST_F(StoreWin, AWriteInTheOtherViewNeverTearsARead) {
    const int32_t linked = Linked("W_Consistency_T1");
    ASSERT_GT(linked, 0);
    const std::string a(63, 'A'), b(63, 'B');
    std::atomic<int> read{0};
    std::atomic<bool> done{false};
    // Writes until the reader has read a few thousand times (or for long).
    std::thread writer([&] {
        for (int i = 0; read < 5000 && i < 50'000'000; ++i) store->Put(text, (i % 2 ? a : b).c_str(), 64);
        done = true;
    });
    int torn = 0;
    while (!done) {
        char buffer[64] = {};
        if (MemShReadVar(linked, buffer) != 0) continue;
        const std::string seen(buffer, strnlen(buffer, sizeof buffer));
        read += !seen.empty();
        torn += !seen.empty() && seen != a && seen != b;
    }
    writer.join();
    EXPECT_GE(read, 5000);
    EXPECT_EQ(torn, 0);
}

}  // namespace
