// The batch archive of the real instrument, killed at any instant.
#include "archive/store.h"
#include "tests/e2e/process.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <random>
#include <set>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using archive::Outcome;

namespace {

class ArchiveEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Skip and failure both return from SetUp here, which leaves env empty; TearDown then
        // knows that there is no store to remove.
        E2E_NEEDS_PRIVATE_MIXSYS();
        fs::create_directories(mixsys / "consist");
        testsupport::WriteFile(mixsys / "consist" / "kordavo.ini",
                               "[General]\r\nStatusFilePath=status.ini\r\nSettingsPath=settings.ini\r\n"
                               "[S_Consistency]\r\nTimeControl1=1\r\nTimeControl2=2\r\n");
        // The pid in the name keeps test processes that run at the same time off each other's
        // store.
        env = {{"MEMSH_STORE", "/kordavo-e2e-archive-" + std::to_string(getpid())}, {"QT_QPA_PLATFORM", "offscreen"}};
    }
    void TearDown() override {
        // The processes go first, so that none still uses the store when it is removed or the
        // folders when they are deleted.
        e2e::EndAll();
        if (!env.empty()) e2e::Run({PLANTSIM_BIN, "remove"}, env);
    }
    pid_t StartInstrument() {
        return e2e::Start(e2e::InPrivateMixsys(mixsys, work.path(), {KORDAVO_BIN}), env, work / "output.txt");
    }
    // Batches of 3 s back to back for SECONDS.
    void PlayBatches(int seconds) {
        std::string scenario = "0 set GI_Mixer1_on 1\n";
        // The batch at t = 4 sets code 2 at 4 s, 128 at 7 s and 0 at 7.5 s, and the next begins at
        // 8 s. For 150 seconds the last batch starts at 148 and is over at 151.5, before the
        // scenario's end at 154.
        for (int t = 0; t < seconds; t += 4) {
            const std::string at = std::to_string(t);
            scenario += at + " set W_Consistency_Degree 2\n" + at + " ramp G_Mixer1_Consistency_Display 10 60 3\n" +
                        std::to_string(t + 3) + " set W_Consistency_Degree 128\n" + std::to_string(t + 3) +
                        ".5 set W_Consistency_Degree 0\n";
        }
        scenario += std::to_string(seconds + 4) + " end\n";
        testsupport::WriteFile(work / "batches.scn", scenario);
        ASSERT_EQ(e2e::Run({PLANTSIM_BIN, "create"}, env), 0);
        // Not waited for: the plant plays on in the background while the instrument is killed and
        // started again, until its scenario ends or TearDown kills it.
        e2e::Start({PLANTSIM_BIN, "run", (work / "batches.scn").string()}, env, work / "plant.txt");
    }
    // Checks the archive as a kill left it; answers the id of the batch it
    // holds as running, 0 for none.
    int64_t CheckArchive() {
        const fs::path path = work / "data" / "batches.db";
        // A kill during start-up can come before the archive exists; then no batch is running.
        if (!fs::exists(path)) return 0;
        auto store = archive::TStore::OpenForReading(path);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(store->Handle(), "PRAGMA integrity_check", -1, &check, nullptr);
        // SQLite answers a sound database with the single row "ok", and a damaged one with
        // descriptions of the damage.
        EXPECT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        int64_t running = 0;
        for (const archive::TBatchRecord& listed : store->List({})) {
            const archive::TBatchRecord r = *store->Batch(listed.id, true);
            SCOPED_TRACE("batch " + std::to_string(r.id));
            // Asked before running is set, so a record that follows the running one in the list
            // fails: the running batch must be the last.
            EXPECT_EQ(running, 0) << "only the newest batch may be running";
            if (r.outcome == Outcome::Running) running = r.id;
            for (size_t i = 1; i < r.ticks.size(); ++i) EXPECT_LT(r.ticks[i - 1].ms, r.ticks[i].ms);
            if (r.outcome != Outcome::Discharged) continue;
            // Whole: the curve to the discharge and all three results.
            if (r.ticks.empty() || r.steps.empty() ||
                !(r.results[archive::T1] && r.results[archive::T2] && r.results[archive::T3])) {
                // Reported and passed over, since the checks below call back() on the ticks and
                // dereference the T2 result.
                ADD_FAILURE() << "a discharged batch without its curve or results";
                continue;
            }
            // The division cuts to whole seconds: a last tick at 3,040 ms matches a result of 3.
            EXPECT_EQ(r.ticks.back().ms / 1000, r.results[archive::T2]->seconds);
            // The codes PlayBatches sets up to the discharge; the 0 that follows is not part of
            // the batch.
            EXPECT_EQ(r.codes, "2 128");
        }
        return running;
    }

    // The log's lines about the archive.
    std::vector<std::string> ArchiveLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : testsupport::LogMessages(work / "data" / "kordavo.log"))
            if (line.find("Archive") != std::string::npos) lines.push_back(line);
        return lines;
    }
    // Starts the instrument, waits for a discharged batch of its own (an id
    // above AFTERID) in the archive at PATH, and quits it.
    void RunUntilDischarged(const fs::path& path, int64_t afterId) {
        PlayBatches(20);
        const pid_t instrument = StartInstrument();
        ASSERT_TRUE(e2e::WaitFor([&] { return Running(); }, 20s));
        // A file the run makes stands a moment before its tables do.
        EXPECT_TRUE(e2e::WaitFor(
            [&] {
                try {
                    return Discharged(path, afterId) > 0;
                } catch (const archive::TArchiveError&) {
                    return false;
                }
            },
            30s));
        testsupport::WriteFile(work / "quit", "");
        ASSERT_EQ(e2e::WaitExit(instrument, 20s), std::optional<int>(0))
            << testsupport::ReadFile(work / "data" / "kordavo.log") << testsupport::ReadFile(work / "output.txt");
    }
    // An archive at PATH of COUNT discharged batches of 800 days ago, each
    // with two minutes of ticks, saved without waiting for the disk.
    static void OldArchive(const fs::path& path, int count) {
        auto store = archive::TStore::OpenForWriting(path);
        sqlite3_exec(store->Handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const int64_t start = now - 800 * int64_t{86'400'000};
        for (int id = 1; id <= count; ++id) {
            archive::TBatchRecord r;
            r.id = id;
            r.codes = "2 128";
            r.outcome = Outcome::Discharged;
            r.start.utcMs = start + id;
            r.end = r.start;
            for (int t = 0; t < 2400; ++t) r.ticks.push_back({uint32_t(t * 50), float((t * 7919 + id) % 1000) / 7.0f});
            store->Save(r);
        }
        sqlite3_exec(store->Handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }

    bool Running() const { return testsupport::ReadFile(work / "status.ini") == "[General]\r\nStatus=2\r\n"; }
    int Discharged() const { return Discharged(work / "data" / "batches.db"); }
    // None while PATH is no archive yet (a damaged one not yet moved aside).
    static int Discharged(const fs::path& path, int64_t afterId = 0) {
        if (!fs::exists(path)) return 0;
        int count = 0;
        try {
            for (const archive::TBatchRecord& r : archive::TStore::OpenForReading(path)->List({}))
                count += r.outcome == Outcome::Discharged && r.id > afterId;
        } catch (const archive::TArchiveError&) {}
        return count;
    }

    testsupport::TempDir work;
    testsupport::TempDir root;
    // Must stay below root, from which it is initialised: members are set up in the order they are
    // declared.
    fs::path mixsys = root.path() / "mixsys";
    std::map<std::string, std::string> env;
};

TEST_F(ArchiveEndToEnd, AKillAtAnyInstantLosesNoFinishedBatch) {
    PlayBatches(150);
    // The seed differs from run to run, so the trace below names the delay of a kill that failed.
    std::mt19937 random(std::random_device{}());
    std::set<int64_t> cut;  // batches a kill left running
    for (int kill = 0; kill < 8; ++kill) {
        // Mostly while it runs, now and then during its start.
        const uint32_t afterMs = std::uniform_int_distribution<uint32_t>(0, 4000)(random);
        // Kills 3 and 7 of 0 to 7; their delay is cut to an eighth, at most 500 ms, and counts
        // from the start of the process.
        const bool duringStart = kill % 4 == 3;
        SCOPED_TRACE("kill " + std::to_string(kill) + (duringStart ? " during start-up" : " running") + " after " +
                     std::to_string(afterMs) + " ms");
        // A killed instrument leaves Status=2 behind, and Running() would take that for the new
        // one being up.
        fs::remove(work / "status.ini");
        const pid_t instrument = StartInstrument();
        if (duringStart) {
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs / 8));
        } else {
            ASSERT_TRUE(e2e::WaitFor([&] { return Running(); }, 20s));
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        }
        ::kill(instrument, SIGKILL);
        // Once the process is reaped nothing of it can still write, so CheckArchive reads just
        // what the kill left. A death by SIGKILL has a value here, 137; only a timeout or a failed
        // wait has none.
        ASSERT_TRUE(e2e::WaitExit(instrument, 20s).has_value());
        if (const int64_t running = CheckArchive(); running != 0) cut.insert(running);
    }
    // Counted before the last start, so that a higher count proves a batch finished after all the
    // kills.
    const int discharged = Discharged();
    // The next run marks what the kills cut short, and finishes a batch.
    fs::remove(work / "status.ini");
    const pid_t instrument = StartInstrument();
    ASSERT_TRUE(e2e::WaitFor([&] { return Running(); }, 20s));
    EXPECT_TRUE(e2e::WaitFor([&] { return Discharged() > discharged; }, 30s));
    // The orderly way out, unlike the kills: the instrument must see this file and end by itself
    // with code 0, leaving no batch marked as running.
    testsupport::WriteFile(work / "quit", "");
    ASSERT_EQ(e2e::WaitExit(instrument, 20s), std::optional<int>(0));
    EXPECT_EQ(CheckArchive(), 0);
    auto store = archive::TStore::OpenForReading(work / "data" / "batches.db");
    for (const archive::TBatchRecord& r : store->List({})) {
        // Only batches seen running after a kill are held to this; the others may have ended in
        // other ways.
        if (cut.count(r.id)) {
            EXPECT_EQ(r.outcome, Outcome::Interrupted) << r.id;
        }
    }
}

// The expired batches of a big archive go while the disk has far less room
// than they take, and the run's batches are saved meanwhile.
TEST_F(ArchiveEndToEnd, RetentionNeedsLittleRoomAndHoldsNoSaveBack) {
    const fs::path data = work / "data";
    fs::create_directories(data);
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", data.c_str(), "tmpfs", 0, "size=200m,mode=0755") != 0) {
        if (std::getenv("CI")) FAIL() << "cannot mount a small file system";
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    constexpr int kOld = 3000;
    OldArchive(data / "batches.db", kOld);
    const auto size = fs::file_size(data / "batches.db");
    ASSERT_GT(size, 30u << 20);
    // 16 MiB free beside the archive.
    const std::string room =
        "size=" + std::to_string((fs::space(data).capacity - fs::space(data).free + size_t{16 << 20}) >> 10) + "k";
    ASSERT_EQ(mount("tmpfs", data.c_str(), "tmpfs", MS_REMOUNT, room.c_str()), 0);
    RunUntilDischarged(data / "batches.db", kOld);
    EXPECT_EQ(ArchiveLines(),
              std::vector<std::string>{"INFO: Archive: " + std::to_string(kOld) + " old batch(es) removed"});
    EXPECT_LT(fs::file_size(data / "batches.db"), size / 10);
    umount2(data.c_str(), MNT_DETACH);
}

// After a downgrade: the newer archive untouched, the run's batches kept in
// a file of their own beside it, and kordavo-batches reads that one and says so.
// Ids of an archive moved aside for its damage are not given again: a
// collector would take the new batches for the old ones.
TEST_F(ArchiveEndToEnd, ADamagedArchiveMovedAsideGivesNoIdOfItsOwnAgain) {
    const fs::path path = work / "data" / "batches.db";
    OldArchive(path, 20);
    fs::resize_file(path, fs::file_size(path) / 2 + 1000);
    const int64_t startedAfterUtcMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    RunUntilDischarged(path, 0);
    const std::vector<std::string> lines = ArchiveLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("# Archive " + path.string() + " failed its integrity check: moved aside as "))
        << lines[0];
    const auto kept = archive::TStore::OpenForReading(path)->List({});
    ASSERT_FALSE(kept.empty());
    EXPECT_GT(kept.front().id, startedAfterUtcMs);  // the wall clock's milliseconds when the file was made
}

TEST_F(ArchiveEndToEnd, ANewerArchiveIsLeftAloneAndTheRunKeptBesideIt) {
    const fs::path newer = work / "data" / "batches.db";
    OldArchive(newer, 2);
    {
        auto store = archive::TStore::OpenForWriting(newer);
        const std::string version = "PRAGMA user_version = " + std::to_string(archive::kSchemaVersion + 1);
        ASSERT_EQ(sqlite3_exec(store->Handle(), version.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const std::string before = testsupport::ReadFile(newer);
    const fs::path own = work / "data" / ("batches.schema" + std::to_string(archive::kSchemaVersion) + ".db");
    RunUntilDischarged(own, 2);
    EXPECT_EQ(testsupport::ReadFile(newer), before);
    EXPECT_EQ(ArchiveLines(), std::vector<std::string>{"WARNING: Archive " + newer.string() +
                                                       " is of a newer schema than this program's (" +
                                                       std::to_string(archive::kSchemaVersion) +
                                                       "), made by a newer "
                                                       "build: left untouched; this run's batches go to " +
                                                       own.string()});
    const auto kept = archive::TStore::OpenForReading(own)->List({});
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().id, 3);  // ids go on from the newer file's

    const fs::path listed = work / "list.txt";
    const pid_t list = e2e::Start({BATCHES_BIN, "list", "--archive", newer.string()}, env, listed);
    ASSERT_EQ(e2e::WaitExit(list, 20s), std::optional<int>(0));
    const std::string output = testsupport::ReadFile(listed);
    EXPECT_NE(output.find("kordavo-batches: " + newer.string() + " is of schema version " +
                          std::to_string(archive::kSchemaVersion + 1) +
                          ", newer than this program "
                          "reads; reading " +
                          own.string() + ", the batches kept beside it\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("discharged"), std::string::npos) << output;
}

}  // namespace
