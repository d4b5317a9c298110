// The variable store as the instrument and the plant rely on it.
#include "plantlink/libsh.h"
#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/plantstore.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using memsh::PlantStore;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlantStore::Remove();
        store = PlantStore::Create();
        ASSERT_TRUE(store);
        flag = store->Define("GI_Mixer1_on", 1);
        number = store->Define("G_Mixer1_Consistency_Display", 8);
        text = store->Define("W_Consistency_T1", 64);
        ASSERT_EQ(MemShOpen("/opt/kordavo/kordavo"), 1);
    }
    void TearDown() override {
        MemShClose();
        store.reset();
        PlantStore::Remove();
    }

    testsupport::PrivateStoreName name;
    std::unique_ptr<PlantStore> store;
    int32_t flag = 0, number = 0, text = 0;
};

TEST_F(StoreTest, IdentifiersAndStatuses) {
    EXPECT_EQ(MemShGetIdentVarName("GI_Mixer1_on"), flag);
    EXPECT_EQ(MemShGetIdentVarName("W_Consistency_T1"), text);
    EXPECT_GT(flag, 0);
    EXPECT_LE(MemShGetIdentVarName("No_Such_Variable"), 0);
    EXPECT_LE(MemShGetIdentVarName("gi_mixer1_on"), 0);
    EXPECT_LE(MemShGetIdentVarName(nullptr), 0);

    uint8_t byte = 0;
    for (int32_t bad : {0, -1, 4, 1000}) {
        EXPECT_EQ(MemShReadVar(bad, &byte), memsh::kUnknownIdent) << bad;
        EXPECT_EQ(MemShWriteVar(bad, "x"), memsh::kUnknownIdent) << bad;
    }
    EXPECT_EQ(MemShReadVar(flag, nullptr), memsh::kBadArgument);
    EXPECT_EQ(MemShWriteVar(text, nullptr), memsh::kBadArgument);

    EXPECT_EQ(MemShClose(), 1);
    EXPECT_EQ(MemShClose(), 0);
    EXPECT_EQ(MemShReadVar(flag, &byte), memsh::kNotOpen);
    EXPECT_EQ(MemShWriteVar(text, "x"), memsh::kNotOpen);
    EXPECT_LE(MemShGetIdentVarName("GI_Mixer1_on"), 0);

    // A plant name defined again keeps its identifier; another size is refused.
    EXPECT_EQ(store->Define("GI_Mixer1_on", 1), flag);
    EXPECT_LE(store->Define("GI_Mixer1_on", 8), 0);
    EXPECT_LE(store->Define(std::string(64, 'n'), 8), 0);
    EXPECT_LE(store->Define("Too_Big", 65), 0);
}

TEST_F(StoreTest, ReadsAreExactlyTheVariableSize) {
    const uint8_t on = 1;
    const double value = 42.5;
    ASSERT_EQ(store->Put(flag, &on, 1), memsh::kOk);
    ASSERT_EQ(store->Put(number, &value, 8), memsh::kOk);

    uint8_t buffer[16];
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(MemShReadVar(flag, buffer), 0);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 0xAA);

    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(MemShReadVar(number, buffer), 0);
    double read;
    std::memcpy(&read, buffer, 8);
    EXPECT_EQ(read, 42.5);
    EXPECT_EQ(buffer[8], 0xAA);

    EXPECT_EQ(store->Put(flag, &value, 8), memsh::kTooLong);
}

TEST_F(StoreTest, TextWritesAlwaysEndInNul) {
    char buffer[64];
    const std::string longText(100, 'x');
    ASSERT_EQ(MemShWriteVar(text, longText.c_str()), 0);
    ASSERT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_EQ(std::string(buffer), std::string(63, 'x'));

    ASSERT_EQ(MemShWriteVar(text, "45\xC2\xB0/12s"), 0);
    ASSERT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_EQ(std::string(buffer), "45\xC2\xB0/12s");
    EXPECT_EQ(buffer[63], '\0');  // nothing of the longer text is left

    ASSERT_EQ(MemShWriteVar(text, ""), 0);
    ASSERT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(StoreTest, ConcurrentWriterNeverTearsARead) {
    ASSERT_EQ(MemShWriteVar(text, std::string(63, 'z').c_str()), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        char fill[64];
        for (unsigned i = 0; !stop.load(); ++i) {
            std::memset(fill, 'a' + static_cast<char>(i % 26), 63);
            fill[63] = '\0';
            store->Put(text, fill, 64);
            double v = static_cast<double>(i);
            store->Put(number, &v, 8);
        }
    });
    int whole = 0, torn = 0;
    for (int n = 0; n < 200000; ++n) {
        char buffer[64];
        if (MemShReadVar(text, buffer) == 0) {
            ++whole;
            if (std::string(buffer) != std::string(63, buffer[0])) ++torn;
        }
        double v;
        if (MemShReadVar(number, &v) == 0 && v != static_cast<double>(static_cast<unsigned>(v)))
            ++torn;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(whole, 0);
}

TEST_F(StoreTest, WriterThatDiedMidWriteIsRepairedByTheNextWrite) {
    ASSERT_EQ(MemShWriteVar(text, "before"), 0);
    // A writer stopped between making the counter odd and finishing.
    store->Raw().table[text - 1].seq.fetch_add(1);

    char buffer[64];
    EXPECT_EQ(MemShReadVar(text, buffer), memsh::kBusy);
    EXPECT_EQ(store->Get(text, buffer), memsh::kBusy);

    EXPECT_EQ(MemShWriteVar(text, "after"), 0);
    ASSERT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_STREQ(buffer, "after");
    EXPECT_EQ(store->Raw().table[text - 1].seq.load() % 2, 0u);
}

TEST(StoreOpen, MissingForeignAndPrivateStores) {
    testsupport::PrivateStoreName name;
    PlantStore::Remove();
    EXPECT_EQ(MemShOpen("/x"), memsh::kOpenMissing);
    EXPECT_FALSE(PlantStore::Open());

    // An object of that name that is not a store.
    int fd = shm_open(name.name().c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    EXPECT_EQ(MemShOpen("/x"), memsh::kOpenNotStore);
    int32_t result = 0;
    EXPECT_FALSE(PlantStore::Create(&result));
    EXPECT_EQ(result, memsh::kOpenNotStore);
    PlantStore::Remove();

    // A new store is shared with the group only, whatever the umask.
    mode_t old = umask(0077);
    ASSERT_TRUE(PlantStore::Create());
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(("/dev/shm" + name.name()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(MemShOpen("/x"), 1);
    EXPECT_EQ(MemShClose(), 1);
    PlantStore::Remove();
}

}  // namespace
