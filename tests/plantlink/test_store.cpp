// The variable store as the instrument and the plant rely on it.
#include "plantlink/libsh.h"
#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/plantstore.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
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
        ASSERT_EQ(MemShGetIdentVarName("GI_Mixer1_on"), flag);
        ASSERT_EQ(MemShGetIdentVarName("G_Mixer1_Consistency_Display"), number);
        ASSERT_EQ(MemShGetIdentVarName("W_Consistency_T1"), text);
    }
    std::string Path() const { return "/dev/shm" + name.name(); }
    // The plant removes its store and makes it again as SetUp did.
    void MakeAgain() {
        store.reset();
        ASSERT_TRUE(PlantStore::Remove());
        store = PlantStore::Create();
        ASSERT_TRUE(store);
        ASSERT_EQ(store->Define("GI_Mixer1_on", 1), flag);
        ASSERT_EQ(store->Define("G_Mixer1_Consistency_Display", 8), number);
        ASSERT_EQ(store->Define("W_Consistency_T1", 64), text);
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

TEST_F(StoreTest, ATextIsWrittenWithItsNulOrNotAtAll) {
    struct Case {
        const char* what;
        int32_t ident;
        std::string text;
        int32_t status;
    };
    const Case cases[] = {
        {"empty", text, "", 0},
        {"a result", text, "45\xC2\xB0/12s", 0},
        {"the longest that fits", text, std::string(63, 'x'), 0},
        {"no room for its NUL", text, std::string(64, 'x'), memsh::kTooLong},
        {"far too long", text, std::string(100, 'x'), memsh::kTooLong},
        {"empty into a byte", flag, "", 0},
        {"one letter into a byte", flag, "y", memsh::kTooLong},
        {"a word into a number", number, "12345678", memsh::kTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t ident = c.ident;
        char previous[64];
        std::memset(previous, '*', sizeof previous);
        ASSERT_EQ(store->Put(ident, previous, store->Size(ident)), 0);

        EXPECT_EQ(MemShWriteVar(ident, c.text.c_str()), c.status);
        char stored[64];
        std::memset(stored, 0x55, sizeof stored);
        ASSERT_EQ(store->Get(ident, stored), 0);
        if (c.status == 0) {
            EXPECT_EQ(std::string(stored, c.text.size() + 1), c.text + '\0');
        } else {
            EXPECT_EQ(std::memcmp(stored, previous, store->Size(ident)), 0);  // nothing was written
        }
    }
}

TEST_F(StoreTest, AShorterTextLeavesNothingOfTheLongerOne) {
    char buffer[64];
    ASSERT_EQ(MemShWriteVar(text, std::string(63, 'x').c_str()), 0);
    ASSERT_EQ(MemShWriteVar(text, "45\xC2\xB0/12s"), 0);
    ASSERT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_EQ(std::string(buffer), "45\xC2\xB0/12s");
    EXPECT_EQ(buffer[63], '\0');
}

TEST_F(StoreTest, ConcurrentWriterNeverTearsARead) {
    ASSERT_EQ(MemShWriteVar(text, std::string(63, 'z').c_str()), 0);
    std::atomic<bool> stop{false};
    std::atomic<unsigned> writes{0};
    std::thread writer([&] {
        char fill[64];
        for (unsigned i = 0; !stop.load(); ++i) {
            std::memset(fill, 'a' + static_cast<char>(i % 26), 63);
            fill[63] = '\0';
            store->Put(text, fill, 64);
            double v = static_cast<double>(i);
            store->Put(number, &v, 8);
            writes = i + 1;
        }
    });
    // Reads until the writer has written many times during them and the
    // reads saw its values change often: the two overlapped, whatever the
    // scheduling.
    int whole = 0, torn = 0, changes = 0;
    char last = 'z';
    const unsigned first = writes.load();
    while (writes.load() - first < 200000 || changes < 2000) {
        char buffer[64];
        if (MemShReadVar(text, buffer) == 0) {
            ++whole;
            if (std::string(buffer) != std::string(63, buffer[0])) ++torn;
            if (buffer[0] != last) ++changes;
            last = buffer[0];
        }
        double v;
        if (MemShReadVar(number, &v) == 0 && v != static_cast<double>(static_cast<unsigned>(v))) ++torn;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0) << whole << " whole";
}

// A writer process that holds TEXT odd, stops itself with SIGSTOP and, when
// continued, stores WRITTEN and finishes the write like any writer.
pid_t HoldingWriter(memsh::Slot& slot, const char* written) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    uint64_t held = 0;
    if (memsh::Hold(slot, held) != memsh::kOk) _exit(1);
    raise(SIGSTOP);
    uint64_t words[memsh::kWords] = {};
    std::memcpy(words, written, std::strlen(written) + 1);
    memsh::Release(slot, held, words);
    _exit(0);
}

void WaitStopped(pid_t pid) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
}

TEST_F(StoreTest, WriterThatDiedMidWriteIsRepairedByTheNextWrite) {
    ASSERT_EQ(MemShWriteVar(text, "before"), 0);
    const pid_t writer = HoldingWriter(store->Raw().table[text - 1], "never");
    WaitStopped(writer);
    kill(writer, SIGKILL);
    ASSERT_EQ(waitpid(writer, nullptr, 0), writer);

    char buffer[64];
    EXPECT_EQ(MemShReadVar(text, buffer), memsh::kBusy);
    EXPECT_EQ(store->Get(text, buffer), memsh::kBusy);

    EXPECT_EQ(MemShWriteVar(text, "after"), 0);
    ASSERT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_STREQ(buffer, "after");
    EXPECT_EQ(store->Raw().table[text - 1].seq.load() % 2, 0u);
}

TEST_F(StoreTest, AStoppedWriterKeepsItsVariableAndFinishesWhole) {
    ASSERT_EQ(MemShWriteVar(text, "before"), 0);
    const pid_t writer = HoldingWriter(store->Raw().table[text - 1], "from the slow writer");
    WaitStopped(writer);

    // Alive but stopped: nobody takes the variable over.
    char buffer[64];
    EXPECT_EQ(MemShWriteVar(text, "ours"), memsh::kBusy);
    EXPECT_EQ(MemShReadVar(text, buffer), memsh::kBusy);

    kill(writer, SIGCONT);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_STREQ(buffer, "from the slow writer");

    ASSERT_EQ(MemShWriteVar(text, "ours"), 0);  // written again, as the cycle does
    ASSERT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_STREQ(buffer, "ours");
}

// Waits (bounded) until a read of IDENT no longer answers kNoStore.
int32_t ReadOnceBack(int32_t ident, void* buffer) {
    int32_t status = memsh::kNoStore;
    for (int i = 0; i < 300 && status == memsh::kNoStore; ++i) {
        status = MemShReadVar(ident, buffer);
        if (status == memsh::kNoStore) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// Reads IDENT until it answers STATUS, or a double equal to VALUE when
// STATUS is 0; waits at most a few seconds. The statuses on the way, in
// order and without repeats.
std::vector<int32_t> ReadUntil(int32_t ident, int32_t status, double value = 0) {
    std::vector<int32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        alignas(8) char buffer[64] = {};
        const int32_t got = MemShReadVar(ident, buffer);
        if (seen.empty() || seen.back() != got) seen.push_back(got);
        double read;
        std::memcpy(&read, buffer, sizeof read);
        if (got == status && (status != 0 || read == value)) return seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "still no answer " << status << " after " << seen.size() << " changes";
    return seen;
}

// A result must reach the store the plant reads: a write never lands in a
// store whose name was removed, however soon after the removal it comes.
TEST_F(StoreTest, AWriteNeverLandsInAStoreWhoseNameWasRemoved) {
    ASSERT_EQ(shm_unlink(name.name().c_str()), 0);
    EXPECT_EQ(MemShWriteVar(text, "lost?"), memsh::kNoStore);  // the name is gone
    auto next = PlantStore::Create();
    ASSERT_TRUE(next);
    ASSERT_GT(next->Define("W_Consistency_T1", 64), 0);
    ASSERT_EQ(shm_unlink(name.name().c_str()), 0);  // and made again at once
    auto third = PlantStore::Create();
    ASSERT_TRUE(third);
    ASSERT_GT(third->Define("W_Consistency_T1", 64), 0);
    int32_t status = memsh::kNoStore;
    for (int i = 0; i < 3 && status == memsh::kNoStore; ++i) status = MemShWriteVar(text, "41\xC2\xB0/6s");
    ASSERT_EQ(status, 0);
    char buffer[64] = {};
    ASSERT_EQ(third->Get(third->Ident("W_Consistency_T1"), buffer), 0);
    EXPECT_STREQ(buffer, "41\xC2\xB0/6s");
}

TEST_F(StoreTest, APlantRestartIsFollowedByName) {
    struct Case {
        const char* what;
        bool absentFirst;                                       // calls made while no store is there
        std::vector<std::pair<const char*, uint32_t>> defined;  // the new store, in order
        int32_t flagStatus;
        // The name removed without the plant's mark, as by rm /dev/shm/...,
        // a plant that crashed and made its store anew, a session's clean-up.
        bool plainly = false;
    };
    const Case cases[] = {
        {"removed, then made again",
         true,
         {{"GI_Mixer1_on", 1}, {"G_Mixer1_Consistency_Display", 8}, {"W_Consistency_T1", 64}},
         0},
        {"removed and made again at once",
         false,
         {{"GI_Mixer1_on", 1}, {"G_Mixer1_Consistency_Display", 8}, {"W_Consistency_T1", 64}},
         0},
        {"made again in another order",
         false,
         {{"Other", 8}, {"W_Consistency_T1", 64}, {"G_Mixer1_Consistency_Display", 8}, {"GI_Mixer1_on", 1}},
         0},
        {"made again with another size",
         false,
         {{"W_Consistency_T1", 64}, {"GI_Mixer1_on", 64}, {"G_Mixer1_Consistency_Display", 8}},
         memsh::kSizeChanged},
        {"made again without a variable",
         false,
         {{"W_Consistency_T1", 64}, {"G_Mixer1_Consistency_Display", 8}},
         memsh::kUnknownIdent},
        {"unlinked and made again at once",
         false,
         {{"GI_Mixer1_on", 1}, {"G_Mixer1_Consistency_Display", 8}, {"W_Consistency_T1", 64}},
         0,
         true},
        {"unlinked and made again in another order",
         false,
         {{"Other", 8}, {"W_Consistency_T1", 64}, {"G_Mixer1_Consistency_Display", 8}, {"GI_Mixer1_on", 1}},
         0,
         true},
        {"unlinked, then made again",
         true,
         {{"G_Mixer1_Consistency_Display", 8}, {"GI_Mixer1_on", 1}, {"W_Consistency_T1", 64}},
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t on = 1;
        ASSERT_EQ(store->Put(flag, &on, 1), 0);
        if (c.plainly) {
            ASSERT_EQ(shm_unlink(name.name().c_str()), 0);
        } else {
            ASSERT_TRUE(PlantStore::Remove());
        }
        uint8_t byte = 0;
        double value = 0;
        char buffer[64];
        if (c.absentFirst) {
            if (c.plainly) ReadUntil(number, memsh::kNoStore);  // the mapping answers until the look at the name
            EXPECT_EQ(MemShReadVar(flag, &byte), memsh::kNoStore);
            EXPECT_EQ(MemShWriteVar(text, "lost"), memsh::kNoStore);
            EXPECT_EQ(MemShReadVar(number, &value), memsh::kNoStore);
            EXPECT_LE(MemShGetIdentVarName("GI_Mixer1_on"), 0);
        }

        auto next = PlantStore::Create();
        ASSERT_TRUE(next);
        for (const auto& [variable, size] : c.defined) ASSERT_GT(next->Define(variable, size), 0);
        const double plantValue = 61.5;
        ASSERT_EQ(next->Put(next->Ident("G_Mixer1_Consistency_Display"), &plantValue, 8), 0);

        std::vector<int32_t> onTheWay = ReadUntil(number, 0, plantValue);
        if (!c.absentFirst) {
            // A marked store is let go at the first call. An unmarked one
            // answers until the look at its name; the call that finds the
            // name gone or replaced says so, and the next reads the new store.
            if (c.plainly && onTheWay.front() == 0) onTheWay.erase(onTheWay.begin());
            const std::vector<int32_t> expected =
                c.plainly ? std::vector<int32_t>{memsh::kNoStore, 0} : std::vector<int32_t>{0};
            EXPECT_EQ(onTheWay, expected);
        }
        ASSERT_EQ(MemShWriteVar(text, "55\xC2\xB0/12s"), 0);
        ASSERT_EQ(next->Get(next->Ident("W_Consistency_T1"), buffer), 0);
        EXPECT_STREQ(buffer, "55\xC2\xB0/12s");
        byte = 7;
        EXPECT_EQ(MemShReadVar(flag, &byte), c.flagStatus);
        if (c.flagStatus == 0) {
            EXPECT_EQ(byte, 0);  // the new store's value, not the old one's
        } else {
            EXPECT_EQ(byte, 7);
        }
        EXPECT_EQ(MemShGetIdentVarName("W_Consistency_T1"), text);

        // The next case restarts from a store like the fixture's.
        ASSERT_NO_FATAL_FAILURE(MakeAgain());
        ASSERT_EQ(ReadOnceBack(flag, &byte), 0);
    }
}

TEST_F(StoreTest, AShrunkStoreAnswersNoStoreAndNeverCrashes) {
    for (off_t length : {off_t{0}, off_t{312}, off_t{4096}, off_t{sizeof(memsh::Store) - 1}}) {
        SCOPED_TRACE(length);
        ASSERT_EQ(truncate(Path().c_str(), length), 0);
        uint8_t byte = 0;
        char buffer[64];
        EXPECT_EQ(MemShReadVar(flag, &byte), memsh::kNoStore);
        EXPECT_EQ(MemShReadVar(text, buffer), memsh::kNoStore);
        EXPECT_EQ(MemShWriteVar(text, "lost"), memsh::kNoStore);
        EXPECT_LE(MemShGetIdentVarName("GI_Mixer1_on"), 0);

        // The plant makes it again: the link finds it.
        ASSERT_NO_FATAL_FAILURE(MakeAgain());
        EXPECT_EQ(ReadOnceBack(text, buffer), 0);
    }
}

TEST_F(StoreTest, AStoreShrinkingDuringCallsNeverCrashesThem) {
    // Another process of the plant's side cuts the store and grows it back
    // with its old bytes again and again while the link reads and writes.
    ASSERT_EQ(MemShWriteVar(text, "before"), 0);
    // The cutter cuts while the calls go on until one of them met the cut,
    // then leaves the store whole until one was transferred again: each
    // state lasts until the link has met it, however the two threads are
    // scheduled on a machine busy or idle.
    std::atomic<bool> stop{false}, cut{false};
    const auto cutWhile = [&](bool on) {
        if (cut.exchange(on) != on) cut.notify_one();
    };
    // The old bytes are read before any call: read while a call writes,
    // they would hold that write's mark, and every store grown back would
    // seem written by a process that never finishes.
    const int fd = shm_open(name.name().c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    const auto whole = static_cast<off_t>(sizeof(memsh::Store));
    std::vector<char> saved(sizeof(memsh::Store));
    ASSERT_EQ(pread(fd, saved.data(), saved.size(), 0), whole);
    std::thread cutter([&] {
        for (unsigned i = 0;; ++i) {
            cut.wait(false);
            if (stop.load()) break;
            ASSERT_EQ(ftruncate(fd, i % 2 ? 0 : 4096), 0);
            ASSERT_EQ(ftruncate(fd, whole), 0);
            ASSERT_EQ(pwrite(fd, saved.data(), saved.size(), 0), whole);
        }
    });
    // Until the calls met both the whole store and its cut often: a read
    // that answers 0 has filled its buffer with one of the two texts whole,
    // never the zeroes of a store grown back, a part of a text, or nothing.
    const std::string written = "45\xC2\xB0/12s";
    int wholeReads = 0, cutsMet = 0;
    bool answered = false;  // the last call was transferred
    // Only a hung link comes to this.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int n = 1; (wholeReads < 50 || cutsMet < 20) && std::chrono::steady_clock::now() < giveUp; ++n) {
        char buffer[64] = "unread";
        const int32_t read = MemShReadVar(text, buffer);
        if (read == 0) {
            ++wholeReads;
            if (buffer != written && std::string(buffer) != "before") ADD_FAILURE() << "read " << buffer;
        }
        const int32_t write = MemShWriteVar(text, written.c_str());
        for (int32_t status : {read, write}) {
            if (status == memsh::kNoStore || status == memsh::kBusy) {
                cutsMet += answered;
                answered = false;
            } else if (status == 0) {
                answered = true;
            } else {
                ADD_FAILURE() << status;
            }
        }
        cutWhile(answered);
    }
    stop = true;
    cutWhile(true);
    cutter.join();
    close(fd);
    EXPECT_GE(wholeReads, 50);
    EXPECT_GE(cutsMet, 20);
    // The store stands whole again: the link finds it at its next look.
    char buffer[64];
    ASSERT_EQ(ReadOnceBack(text, buffer), 0);
    EXPECT_EQ(MemShWriteVar(text, "after"), 0);
    EXPECT_EQ(MemShReadVar(text, buffer), 0);
    EXPECT_STREQ(buffer, "after");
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

namespace {

TEST(StoreOpen, ANameClaimedByOthersIsTakenBackByThePlantAndRefusedByTheLink) {
    testsupport::PrivateStoreName name;
    const std::string path = "/dev/shm" + name.name();
    const uid_t nobody = 65534;
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
        int32_t linkOpens;  // MemShOpen on the claimed name
    };
    const Case cases[] = {
        {"ours, others may write", 0666, 0, memsh::kOpenUnsafe},
        {"another user's, others may write", 0662, nobody, memsh::kOpenUnsafe},
        {"another user's, group only", 0660, nobody, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlantStore::Remove();
        // Someone makes the name first and means to write batch codes into it.
        auto squatter = PlantStore::Create();
        ASSERT_TRUE(squatter);
        const int32_t code = squatter->Define("W_Consistency_Degree", 1);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
        EXPECT_EQ(MemShOpen("/x"), c.linkOpens);
        MemShClose();

        int32_t result = 0;
        auto plant = PlantStore::Create(&result);
        ASSERT_TRUE(plant) << result;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0660u);
        const int32_t ident = plant->Define("W_Consistency_Degree", 1);
        const uint8_t batch = 2;
        ASSERT_EQ(squatter->Put(code, &batch, 1), 0);
        uint8_t seen = 9;
        ASSERT_EQ(plant->Get(ident, &seen), 0);
        EXPECT_EQ(seen, 0);  // the squatter's write did not reach the plant's store
        EXPECT_EQ(MemShOpen("/x"), 1);
        EXPECT_EQ(MemShClose(), 1);
    }

    // A plant that may not take the name back refuses it.
    PlantStore::Remove();
    ASSERT_TRUE(PlantStore::Create());
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
        int32_t result = 0;
        _exit(!PlantStore::Create(&result) && result == memsh::kOpenUnsafe ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    PlantStore::Remove();
}

}  // namespace

namespace {

// The plant restarts while the instrument's calls pause: after a pause of
// any length the link looks for the store again.
TEST_F(StoreTest, ALinkLooksForTheStoreAgainAfterAnyPause) {
    for (int pause : {20, 150, 400}) {  // ms; the link looks again at most every 100 ms
        SCOPED_TRACE(pause);
        ASSERT_TRUE(PlantStore::Remove());
        uint8_t byte = 0;
        ASSERT_EQ(MemShReadVar(flag, &byte), memsh::kNoStore);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        ASSERT_TRUE(PlantStore::Create());  // the name, for MakeAgain to remove
        ASSERT_NO_FATAL_FAILURE(MakeAgain());
        const double value = 12.5;
        ASSERT_EQ(store->Put(number, &value, 8), 0);
        EXPECT_EQ(ReadUntil(number, 0, value).back(), 0);
    }
}

// A link that has just looked (and found the store) lets a retired store go
// and looks for the new one at once, in the same call.
TEST_F(StoreTest, ALinkThatLetAStoreGoLooksAtOnce) {
    ASSERT_TRUE(PlantStore::Remove());
    uint8_t byte = 0;
    ASSERT_EQ(MemShReadVar(flag, &byte), memsh::kNoStore);
    ASSERT_TRUE(PlantStore::Create());
    ASSERT_NO_FATAL_FAILURE(MakeAgain());
    ASSERT_EQ(ReadOnceBack(flag, &byte), 0);  // found by a look just now

    ASSERT_NO_FATAL_FAILURE(MakeAgain());
    const double value = 33.5;
    ASSERT_EQ(store->Put(number, &value, 8), 0);
    double read = 0;
    ASSERT_EQ(MemShReadVar(number, &read), 0);
    EXPECT_EQ(read, value);
}

// The plant retires the store while the link's write waits for the variable
// (held by a slower writer), and then lets the variable go: the write lands
// in the retired store, which the plant no longer reads.
int32_t WriteWhileRetired(PlantStore& old, int32_t ident, bool madeAgain, std::unique_ptr<PlantStore>& next) {
    memsh::Slot& slot = old.Raw().table[ident - 1];
    uint64_t held = 0;
    if (memsh::Hold(slot, held) != memsh::kOk) return -1;
    std::atomic<bool> go{false};
    std::thread plant([&] {
        while (!go.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        PlantStore::Remove();
        if (madeAgain) {
            next = PlantStore::Create();
            if (next) next->Define("W_Consistency_T1", 64);
        }
        const uint64_t words[memsh::kWords] = {};
        memsh::Release(slot, held, words);
    });
    go = true;
    const int32_t status = MemShWriteVar(ident, "47\xC2\xB0/9s");
    plant.join();
    return status;
}

TEST_F(StoreTest, AWriteIntoAStoreRetiredMeanwhileIsNeverDone) {
    // With no store of the name the write fails (busy only when the plant
    // was slower than the write's patience).
    std::unique_ptr<PlantStore> next;
    const int32_t status = WriteWhileRetired(*store, text, false, next);
    EXPECT_TRUE(status == memsh::kNoStore || status == memsh::kBusy) << status;
    next = PlantStore::Create();
    ASSERT_TRUE(next);
    next.reset();
    ASSERT_NO_FATAL_FAILURE(MakeAgain());
    uint8_t byte = 0;
    ASSERT_EQ(ReadOnceBack(flag, &byte), 0);
}

TEST_F(StoreTest, AWriteIntoAStoreRetiredMeanwhileGoesToTheNewStore) {
    // The same call writes into the store made again. A plant slower than
    // the write's patience leaves it failed: tried again then.
    int32_t status = -1;
    std::unique_ptr<PlantStore> next;
    for (int attempt = 0; attempt < 5 && status != 0; ++attempt) {
        next.reset();
        status = WriteWhileRetired(*store, text, true, next);
        ASSERT_TRUE(next);
        if (status != 0) {
            next.reset();
            ASSERT_NO_FATAL_FAILURE(MakeAgain());
            uint8_t byte = 0;
            ASSERT_EQ(ReadOnceBack(flag, &byte), 0);
        }
    }
    ASSERT_EQ(status, 0);
    char buffer[64] = {};
    ASSERT_EQ(next->Get(next->Ident("W_Consistency_T1"), buffer), 0);
    EXPECT_STREQ(buffer, "47\xC2\xB0/9s");
    store.reset();
    store = std::move(next);
}

// The plant's side refuses identifiers its table does not hold, never taking
// one as a place in the table.
TEST_F(StoreTest, IdentifiersOutsideTheTableAreRefused) {
    memsh::Store& raw = store->Raw();
    const uint32_t defined = raw.count.load();
    const auto tableSize = static_cast<uint32_t>(memsh::kMaxVariables);
    struct Case {
        const char* what;
        uint32_t count;  // as the table says
        int32_t ident;
    };
    const Case cases[] = {
        {"zero", defined, 0},
        {"negative", defined, -1},
        {"the lowest", defined, INT32_MIN},
        {"one past the last defined", defined, static_cast<int32_t>(defined) + 1},
        {"past the table", defined, static_cast<int32_t>(tableSize) + 1},
        {"a table that says it holds more than it can", tableSize + 1, 1},
        {"the place past such a table", tableSize + 1, static_cast<int32_t>(tableSize) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raw.count.store(c.count);
        char buffer[memsh::kMaxSize];
        EXPECT_EQ(store->Size(c.ident), 0u);
        EXPECT_EQ(store->Get(c.ident, buffer), memsh::kUnknownIdent);
        EXPECT_EQ(store->Put(c.ident, "", 0), memsh::kUnknownIdent);
        raw.count.store(defined);
    }
}

// The link follows the name but never into a store of another layout, and
// neither opens one.
TEST_F(StoreTest, AStoreOfAnotherLayoutIsRefused) {
    struct Case {
        const char* what;
        void (*spoil)(memsh::Store&);
    };
    const Case cases[] = {
        {"a later layout version", [](memsh::Store& s) { s.version = memsh::kLayoutVersion + 1; }},
        {"an earlier layout version", [](memsh::Store& s) { s.version = memsh::kLayoutVersion - 1; }},
        {"another mark at the start", [](memsh::Store& s) { s.magic.store(memsh::kMagic ^ 1u); }},
        {"no mark at the end", [](memsh::Store& s) { s.end.store(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PlantStore::Remove());
        auto other = PlantStore::Create();
        ASSERT_TRUE(other);
        ASSERT_GT(other->Define("GI_Mixer1_on", 1), 0);
        c.spoil(other->Raw());
        uint8_t byte = 7;
        EXPECT_EQ(MemShReadVar(flag, &byte), memsh::kNoStore);
        EXPECT_EQ(MemShClose(), 1);
        EXPECT_EQ(MemShOpen("/x"), memsh::kOpenNotStore);
        int32_t result = 0;
        EXPECT_FALSE(PlantStore::Open(&result));
        EXPECT_EQ(result, memsh::kOpenNotStore);

        other.reset();
        ASSERT_NO_FATAL_FAILURE(MakeAgain());
        ASSERT_EQ(MemShOpen("/x"), 1);
        ASSERT_EQ(MemShGetIdentVarName("GI_Mixer1_on"), flag);
    }
}

TEST_F(StoreTest, ASecondOpenLeavesTheOpenLinkAsItIs) {
    const double value = 8.5;
    ASSERT_EQ(store->Put(number, &value, 8), 0);
    EXPECT_EQ(MemShOpen("/x"), 1);
    double read = 0;
    EXPECT_EQ(MemShReadVar(number, &read), 0);
    EXPECT_EQ(read, value);

    // Also while the store is gone: the identifiers stay good for the store
    // made again.
    ASSERT_TRUE(PlantStore::Remove());
    EXPECT_EQ(MemShOpen("/x"), 1);
    ASSERT_TRUE(PlantStore::Create());
    ASSERT_NO_FATAL_FAILURE(MakeAgain());
    ASSERT_EQ(store->Put(number, &value, 8), 0);
    EXPECT_EQ(ReadUntil(number, 0, value).back(), 0);
    EXPECT_EQ(MemShWriteVar(text, "50\xC2\xB0/8s"), 0);
}

void SpinFor(std::chrono::microseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {}
}

// The plant holds the variable when the call comes and lets it go a moment
// later, well within the write's patience: the write waits for it rather
// than give up at its first look.
TEST_F(StoreTest, ABusyVariableIsWaitedFor) {
    memsh::Slot& slot = store->Raw().table[text - 1];
    uint64_t held = 0;
    std::atomic<bool> holding{false}, stop{false};
    // Runs all along, so that it lets the variable go without waiting to be
    // scheduled.
    std::thread plant([&] {
        const uint64_t words[memsh::kWords] = {};
        while (!stop.load()) {
            if (!holding.load()) continue;
            SpinFor(std::chrono::microseconds(100));
            memsh::Release(slot, held, words);
            holding = false;
        }
    });
    // A plant thread not run for the whole patience leaves a write busy.
    const int kAttempts = 20;
    int done = 0;
    for (int n = 0; n < kAttempts; ++n) {
        if (memsh::Hold(slot, held) != memsh::kOk) {
            ADD_FAILURE() << "the variable could not be held";
            break;
        }
        holding = true;
        const int32_t status = MemShWriteVar(text, "x");
        while (holding.load()) std::this_thread::yield();
        if (status == 0) ++done;
        else if (status != memsh::kBusy) ADD_FAILURE() << status;
    }
    EXPECT_GT(done * 2, kAttempts) << done << " done";
    stop = true;
    plant.join();
}

// A read's patience is a few milliseconds: too short to count on another
// thread being run in time on a loaded machine. Here the plant lets the
// variable go from a timer's signal, which the reading thread itself takes
// as soon as it runs: the read waits for it rather than give up at its
// first look.
memsh::Slot* heldSlot = nullptr;
uint64_t heldAs = 0;

void LetGoOnAlarm(int) {
    static const uint64_t words[memsh::kWords] = {};
    memsh::Release(*heldSlot, heldAs, words);
}

TEST_F(StoreTest, ABusyVariableIsWaitedForByARead) {
    ASSERT_EQ(MemShWriteVar(text, "before"), 0);
    heldSlot = &store->Raw().table[text - 1];
    struct sigaction alarm {
    }, previous{};
    alarm.sa_handler = LetGoOnAlarm;
    sigemptyset(&alarm.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &alarm, &previous), 0);
    const int kAttempts = 20;
    int done = 0;
    for (int n = 0; n < kAttempts; ++n) {
        ASSERT_EQ(memsh::Hold(*heldSlot, heldAs), memsh::kOk);
        itimerval in{{0, 0}, {0, 200}};
        ASSERT_EQ(setitimer(ITIMER_REAL, &in, nullptr), 0);
        char buffer[64];
        const int32_t status = MemShReadVar(text, buffer);
        while (heldSlot->seq.load() & 1u) std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (status == 0) {
            ++done;
            EXPECT_STREQ(buffer, "");  // what the plant put in
        } else if (status != memsh::kBusy) {
            ADD_FAILURE() << status;
        }
    }
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GT(done * 2, kAttempts) << done << " done";
}

// A variable held odd by a writer that is gone is taken over by the next
// write; one whose holder is alive is not.
TEST_F(StoreTest, AHolderThatIsGoneIsRecognisedAsDead) {
    const pid_t reaped = fork();
    if (reaped == 0) _exit(0);
    ASSERT_EQ(waitpid(reaped, nullptr, 0), reaped);
    struct Case {
        const char* what;
        pid_t holder;
        int32_t status;
    };
    const Case cases[] = {
        {"no holder recorded", 0, 0},
        {"a process that is gone", reaped, 0},
        {"this process", getpid(), memsh::kBusy},
    };
    memsh::Slot& slot = store->Raw().table[text - 1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(MemShWriteVar(text, "before"), 0);
        const uint64_t even = slot.seq.load();
        slot.seq.store((static_cast<uint64_t>(static_cast<uint32_t>(c.holder)) << 32) | ((even + 1) & 0xFFFFFFFFu));
        EXPECT_EQ(MemShWriteVar(text, "after"), c.status);
        if (c.status == 0) {
            char buffer[64];
            ASSERT_EQ(MemShReadVar(text, buffer), 0);
            EXPECT_STREQ(buffer, "after");
        }
        slot.seq.store(even);
    }
}

// A holder this process may not signal (a process of another user, here
// the system's first) is alive: the write waits and gives up, never takes
// the variable over from it.
TEST_F(StoreTest, AHolderOfAnotherUserIsAlive) {
    memsh::Slot& slot = store->Raw().table[text - 1];
    const uint64_t even = slot.seq.load();
    slot.seq.store((uint64_t{1} << 32) | ((even + 1) & 0xFFFFFFFFu));
    const int status = testsupport::InChild([&] {
        if (!testsupport::BecomeNobody()) return 2;
        uint64_t held = 0;
        return memsh::Hold(slot, held) == memsh::kBusy ? 1 : 0;
    });
    slot.seq.store(even);
    EXPECT_EQ(status, 1);
}

// The plant makes its store again and defines its variables one by one: a
// variable the link looked for before the plant defined it is found once
// it is defined.
TEST_F(StoreTest, AVariableDefinedAfterTheLinkLookedIsFoundThen) {
    store.reset();
    ASSERT_TRUE(PlantStore::Remove());
    store = PlantStore::Create();
    ASSERT_TRUE(store);
    ASSERT_GT(store->Define("G_Mixer1_Consistency_Display", 8), 0);
    const double value = 3;
    ASSERT_EQ(store->Put(store->Ident("G_Mixer1_Consistency_Display"), &value, 8), 0);
    ReadUntil(number, 0, value);
    uint8_t byte = 0;
    EXPECT_EQ(MemShReadVar(flag, &byte), memsh::kUnknownIdent);
    const uint8_t on = 1;
    ASSERT_EQ(store->Put(store->Define("GI_Mixer1_on", 1), &on, 1), 0);
    EXPECT_EQ(MemShReadVar(flag, &byte), 0);
    EXPECT_EQ(byte, 1);
}

}  // namespace
