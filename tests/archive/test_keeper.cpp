// The archive as the running instrument keeps it: batches driven through the
// measurement cycle on the test's clock, against a real plant store, and
// read back from the database.
#include "archive/keeper.h"
#include "archive/recordjson.h"
#include "archive/store.h"
#include "kordavo_u/kordavo_u.h"
#include "monitor/batchevents.h"
#include "monitor/cycle.h"
#include "plantlink/libsh.h"
#include "plantlink/memsh/plantstore.h"
#include "plantlink/plantvars.h"
#include "tests/support/cyclewindow.h"
#include "tests/support/plant.h"
#include "tests/support/runstate.h"
#include "tests/support/support.h"
#include "toolkit/core/inifile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>

using archive::Outcome;
using archive::TBatchRecord;
namespace fs = std::filesystem;

namespace {

// The degree sign in UTF-8, two bytes, as it stands in the result texts.
const std::string kDeg = "\xC2\xB0";
constexpr int64_t kUtcAtFirstTick = 1'797'000'000'000;  // 2026-12-11T14:40:00Z

class Keeper : public ::testing::Test {
public:
    void SetUp() override {
        setenv("TZ", "XXX-2", 1);  // two hours east of UTC, no summer time
        tzset();
        fs::create_directories(dir / "data");
        kordavo_u::LOGFILENAME = (dir / "data" / "kordavo.log").string();
        kordavo_u::CreateLog();
        // The level by batch class: the batch of class 2 is expected to be recorded with level 45.
        kordavo_u::SKONZ[2] = 45;
        kordavo_u::SKONZ[3] = 60;
        store = testsupport::MakePlantStore();
        ASSERT_TRUE(store);
        ASSERT_TRUE(testsupport::LinkPlant());
        testsupport::ResetRunState();
        fake.tick = firstTick;
        Set(plantlink::NAMEMIXER1ON, 1);
        settings.path = dir / "data" / "batches.db";
        // A failing archive tries again soon, so a test that mends it need not wait long in real
        // time.
        settings.retryEvery = std::chrono::milliseconds(20);
    }
    // The cycle lets go of the keeper before the keeper is destroyed, as it would otherwise report
    // to a dead object. The keeper may be null here, since not every test gets as far as starting
    // it.
    void TearDown() override {
        monitor::SetBatchEvents(nullptr);
        keeper.reset();
        MemShClose();
        store.reset();
        memsh::PlantStore::Remove();
        unsetenv("TZ");
        tzset();
    }

    void StartKeeper() {
        keeper = std::make_unique<archive::TKeeper>(
            settings, [] { return 150; }, [this] { return kUtcAtFirstTick + int64_t(uint32_t(fake.tick - firstTick)); },
            [this] { ++saves; });
        monitor::SetBatchEvents(keeper.get());
    }
    void Set(const char* name, uint8_t value) { ASSERT_EQ(store->Put(store->Ident(name), &value, 1), 0); }
    void SetValue(double value) {
        ASSERT_EQ(store->Put(store->Ident(plantlink::NAMECONSISTENCYDISPLAY), &value, 8), 0);
    }
    void SetBytes(const char* name, const std::string& bytes) {
        ASSERT_EQ(store->Put(store->Ident(name), bytes.data(), bytes.size()), 0);
    }
    void Code(uint8_t code) { Set(plantlink::NAMECONSISTENCYDEGREE, code); }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            fake.tick += 50;
            monitor::Timer1Timer(window);
        }
    }
    // The batches saved, curves included.
    std::vector<TBatchRecord> Saved() {
        keeper->Drain();
        auto reader = archive::TStore::OpenForReading(settings.path);
        std::vector<TBatchRecord> all;
        for (const TBatchRecord& r : reader->List({})) all.push_back(*reader->Batch(r.id, true));
        return all;
    }
    std::vector<std::string> LogMessages() const { return testsupport::LogMessages(kordavo_u::LOGFILENAME); }
    // The log's lines about the archive.
    std::vector<std::string> ArchiveLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : LogMessages())
            if (line.find("Archive") != std::string::npos) lines.push_back(line);
        return lines;
    }
    // COUNT discharged batches of 800 days ago in the archive, their records
    // not yet published, TICKS ticks each.
    void OldBatches(int count, int ticks) {
        auto writer = archive::TStore::OpenForWriting(settings.path);
        for (int id = 1; id <= count; ++id) {
            TBatchRecord old;
            old.id = id;
            old.codes = "2 128";
            old.outcome = Outcome::Discharged;
            old.start.utcMs = kUtcAtFirstTick - 800 * int64_t{86'400'000} + id;
            old.end = old.start;
            for (int t = 0; t < ticks; ++t) old.ticks.push_back({uint32_t(t * 50), float((t * 7919) % 1000) / 7.0f});
            writer->Save(old);
        }
    }
    // Drains the keeper until CONDITION holds, within a bounded wait.
    bool DrainUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            keeper->Drain();
            if (condition()) return true;
        }
        return false;
    }

    uint32_t firstTick = 1'000'000;
    testsupport::TempDir dir;
    testsupport::PrivateStoreName storeName;
    testsupport::FakeOs fake;
    toolkit::ScopedOs os{fake};
    std::unique_ptr<memsh::PlantStore> store;
    testsupport::CycleWindow window;
    archive::TArchiveSettings settings;
    std::unique_ptr<archive::TKeeper> keeper;
    std::atomic<int> saves{0};  // told by the writer, for publishing
};

TEST_F(Keeper, ABatchIsKeptWholeWithWhatTheChartDrew) {
    StartKeeper();
    SetBytes(plantlink::NAMEORDERCODE, std::string("ORD-4711\0old", 12));
    SetBytes(plantlink::NAMERECIPECODE, std::string("C25/30 XC2\0", 11));
    SetBytes(plantlink::NAMEBATCHSTATE, std::string("mixing\0", 7));
    SetBytes(plantlink::NAMEBATCHVOLUME, std::string("2.50 m3\0", 8));
    window.time1 = 2;
    window.time2 = 4;
    SetValue(40);
    Tick(3);  // idle: no batch
    Code(2);
    Tick();
    const uint32_t start = fake.tick;
    for (int i = 1; i <= 110; ++i) {  // 5.5 s, the plant's value rising by a quarter a tick
        SetValue(40 + i * 0.25);
        if (i == 110) Code(128);
        Tick();
    }
    const QImage drawn = window.image->Canvas.Image().copy();  // the chart goes on after the batch
    Code(0);
    Tick(20);  // after the batch: nothing more in it

    const std::vector<TBatchRecord> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_GT(saves.load(), 0);
    const TBatchRecord& r = saved[0];
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(archive::IsoText(r.start), "2026-12-11T16:40:00+02:00");
    ASSERT_TRUE(r.end);
    EXPECT_EQ(r.end->utcMs - r.start.utcMs, 5500);
    EXPECT_EQ(r.batchClass, 2);
    EXPECT_EQ(r.codes, "2 128");
    EXPECT_EQ(r.order, "ORD-4711");  // cut at the first NUL
    EXPECT_EQ(r.recipe, "C25/30 XC2");
    EXPECT_EQ(r.state, "mixing");
    EXPECT_EQ(r.volume, "2.50 m3");
    EXPECT_EQ(r.level, 45);
    EXPECT_EQ(r.time1, 2);
    EXPECT_EQ(r.time2, 4);
    EXPECT_EQ(r.range, 150);
    EXPECT_EQ(r.outcome, Outcome::Discharged);
    const std::array<std::string, 3> handed = {monitor::theCycle.CONSI1, monitor::theCycle.CONSI2,
                                               monitor::theCycle.CONSI3};
    for (int w = 0; w < 3; ++w) {
        ASSERT_TRUE(r.results[w]) << w;
        EXPECT_EQ(r.results[w]->text, handed[w]);
        EXPECT_TRUE(r.results[w]->taken);
        EXPECT_EQ(r.results[w]->text,
                  std::to_string(r.results[w]->value) + kDeg + "/" + std::to_string(r.results[w]->seconds) + "s");
    }
    EXPECT_EQ(r.results[archive::T1]->seconds, 2u);
    EXPECT_EQ(r.results[archive::T3]->seconds, 4u);
    EXPECT_EQ(r.results[archive::T2]->seconds, 5u);

    // A tick every 50 ms from the start to the discharge, with the plant's value.
    ASSERT_EQ(r.ticks.size(), 111u);
    for (size_t i = 0; i < r.ticks.size(); ++i) {
        EXPECT_EQ(r.ticks[i].ms, 50 * i);
        EXPECT_FLOAT_EQ(r.ticks[i].plant, i == 0 ? 40 : 40 + i * 0.25f);
    }
    EXPECT_EQ(fake.tick - 20 * 50 - start, 5500u);

    // The steps drawn again through the chart make the chart the cycle drew.
    testsupport::CycleWindow again;
    again.chart.ResetPosition();
    again.chart.BatchChart(r.batchClass, kordavo_u::SKONZ[r.batchClass], r.time1, r.time2);
    bool t1 = false, t3 = false;
    for (const archive::TStep& s : r.steps) {
        again.chart.AdvancePosition();
        const bool due1 = !t1 && s.Seconds() == r.results[archive::T1]->seconds;
        const bool due3 = !t3 && s.Seconds() == r.results[archive::T3]->seconds;
        t1 |= due1;
        t3 |= due3;
        again.chart.ChartStep(s.displayed, s.Seconds(), due1, due3);
    }
    again.chart.K_RESULTMARK(r.results[archive::T2]->value, r.results[archive::T2]->seconds, toolkit::clGreen, true);
    EXPECT_EQ(r.steps.size(), 28u);
    EXPECT_TRUE(again.image->Canvas.Image() == drawn);
}

// How each batch ends: its outcome, the codes seen and the ticks kept. The
// chart filling ends nothing: the batch goes on, its curve ends with the
// chart.
TEST_F(Keeper, EachWayABatchEnds) {
    struct Batch {
        Outcome outcome;
        std::string codes;
        bool chartFull = false;
        int32_t revision = 1;
    };
    struct Case {
        const char* name;
        std::function<void(Keeper&)> run;
        std::vector<Batch> batches;
        size_t steps = 0;  // of the first; 0: not checked
        size_t ticks = 0;  // of the first; 0: not checked
        // Of the first: how far its end lies after its curve's last tick (0:
        // at the tick that ended it).
        uint32_t endAfterCurveMs = 0;
    };
    const std::vector<Case> cases = {
        {"discharged",
         [](Keeper& k) { k.Code(2), k.Tick(40), k.Code(128), k.Tick(3); },
         {{Outcome::Discharged, "2 128"}}},
        {"the code back to 0 without a discharge",
         [](Keeper& k) { k.Code(2), k.Tick(40), k.Code(0), k.Tick(2), k.Code(3), k.Tick(5); },
         {{Outcome::EndedWithoutDischarge, "2 0"}, {Outcome::Running, "3"}}},
        {"restarted: a start while a batch runs",
         [](Keeper& k) {
             k.Code(2), k.Tick(40);
             k.keeper->BatchStarted({3, 60, 6, 15, "", "", "", ""});
             k.keeper->Ticked(0, 3, true, 0, 0);
         },
         {{Outcome::Restarted, "2"}, {Outcome::Running, "3"}}},
        {"mixer off",
         [](Keeper& k) { k.Code(2), k.Tick(40), k.Set(plantlink::NAMEMIXER1ON, 0), k.Tick(5); },
         {{Outcome::MixerOff, "2"}}},
        {"mixer off, after it came on only once the batch had started",
         [](Keeper& k) {
             k.Set(plantlink::NAMEMIXER1ON, 0), k.Code(2), k.Tick(10);
             k.Set(plantlink::NAMEMIXER1ON, 1), k.Tick(10), k.Set(plantlink::NAMEMIXER1ON, 0), k.Tick(5);
         },
         {{Outcome::MixerOff, "2"}},
         0,
         21},
        {"mixer off, then the discharge after all",
         [](Keeper& k) { k.Code(2), k.Tick(40), k.Set(plantlink::NAMEMIXER1ON, 0), k.Tick(5), k.Code(128), k.Tick(); },
         {{Outcome::Discharged, "2", false, 2}},
         0,
         41,
         5 * 50},
        {"discharged, with a failed read of the code on the way",
         [](Keeper& k) {
             auto& seq = k.store->Raw().table[k.store->Ident(plantlink::NAMECONSISTENCYDEGREE) - 1].seq;
             k.Code(2), k.Tick(10), seq.fetch_add(1), k.Tick(3), seq.fetch_add(1), k.Tick(10);
             k.Code(128), k.Tick();
         },
         {{Outcome::Discharged, "2 128"}}},
        {"the chart full, then discharged",
         [](Keeper& k) { k.Code(2), k.Tick(2000), k.Code(128), k.Tick(); },
         {{Outcome::Discharged, "2 128", true}},
         385,
         1541,
         (2000 - 1540) * 50},
        {"the chart full, a slider moved (the chart starts again), then discharged",
         [](Keeper& k) {
             k.Code(2), k.Tick(2000);
             monitor::SliderMoved();
             k.window.chart.ResetPosition();
             k.Tick(100), k.Code(128), k.Tick();
         },
         {{Outcome::Discharged, "2 128", true}},
         385,
         1541,
         (2100 - 1540) * 50},
        {"the chart full, then the code back to 0",
         [](Keeper& k) { k.Code(2), k.Tick(2000), k.Code(0), k.Tick(); },
         {{Outcome::EndedWithoutDischarge, "2 0", true}},
         385,
         1541,
         (2000 - 1540) * 50},
        {"instrument stopped", [](Keeper& k) { k.Code(2), k.Tick(40), k.keeper->Stop(); }, {{Outcome::Stopped, "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(dir / "data");
        SetUp();
        StartKeeper();
        c.run(*this);
        if (c.batches.back().outcome == Outcome::Running) keeper->Stop();
        const auto saved = Saved();
        ASSERT_EQ(saved.size(), c.batches.size());
        for (size_t i = 0; i < saved.size(); ++i) {
            const Batch& b = c.batches[i];
            EXPECT_EQ(saved[i].outcome, b.outcome == Outcome::Running ? Outcome::Stopped : b.outcome) << i;
            EXPECT_EQ(saved[i].codes, b.codes) << i;
            EXPECT_EQ(saved[i].chartFull, b.chartFull) << i;
            EXPECT_EQ(saved[i].revision, b.revision) << i;
            EXPECT_EQ(saved[i].id, int64_t(i + 1));
            ASSERT_TRUE(saved[i].end);
            // Ended at the tick that ended it: its last, or the one that started the next.
            const uint32_t last = saved[i].ticks.back().ms + (i == 0 ? c.endAfterCurveMs : 0);
            EXPECT_GE(saved[i].end->utcMs - saved[i].start.utcMs, last) << i;
            EXPECT_LE(saved[i].end->utcMs - saved[i].start.utcMs, last + 50) << i;
        }
        if (c.steps != 0) {
            EXPECT_EQ(saved[0].steps.size(), c.steps);
        }
        if (c.ticks != 0) {
            EXPECT_EQ(saved[0].ticks.size(), c.ticks);
        }
    }
}

// A running batch has no end, however often it was saved; it gets one when
// it ends.
TEST_F(Keeper, ARunningBatchHasNoEnd) {
    StartKeeper();
    Code(2);
    Tick(250);  // two checkpoints
    std::vector<TBatchRecord> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].outcome, Outcome::Running);
    EXPECT_EQ(saved[0].ticks.size(), 201u);  // as of the last checkpoint
    EXPECT_FALSE(saved[0].end);
    keeper->Stop();
    saved = Saved();
    EXPECT_EQ(saved[0].outcome, Outcome::Stopped);
    EXPECT_TRUE(saved[0].end);
}

// A result taken after the discharge ended the record (its control time
// falls after the discharge) changes the record: its next revision, whose
// message goes after the result's.
TEST_F(Keeper, AResultAfterTheEndIsTheRecordsNextRevision) {
    StartKeeper();
    window.time1 = 1;
    window.time2 = 4;
    SetValue(30);
    Code(2);
    Tick(40);
    Code(128);
    Tick();
    keeper->Drain();
    Code(0);
    Tick(60);  // T3 at 4 s
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const TBatchRecord& r = saved[0];
    EXPECT_EQ(r.outcome, Outcome::Discharged);
    EXPECT_EQ(r.revision, 2);
    ASSERT_TRUE(r.results[archive::T3]);
    EXPECT_EQ(r.results[archive::T3]->seconds, 4u);
    EXPECT_EQ(r.end->utcMs - r.start.utcMs, r.ticks.back().ms);  // still the discharge
    auto writer = archive::TStore::OpenForWriting(settings.path);
    std::vector<std::string> unsent;
    for (const archive::TOutboxMessage& m : writer->Unsent(0, 10))
        unsent.push_back(m.topic == archive::Topic::Batch ? "batch" : m.which);
    EXPECT_EQ(unsent, (std::vector<std::string>{"T1", "T2", "T3", "batch"}));
    EXPECT_EQ(writer->Unsent(0, 10).back().payload, archive::RecordJson(r, true));
}

// A result the plant refused is marked taken once it is written; the
// discharge after the chart filled ends the batch, discharged.
TEST_F(Keeper, LateAndRefusedResultsJoinTheirBatch) {
    StartKeeper();
    window.time1 = 2;
    window.time2 = 3;
    SetValue(30);
    const int32_t ident1 = plantlink::IDENTCONSISTENCY_T1;
    const int32_t ident3 = plantlink::IDENTCONSISTENCY_T3;
    plantlink::IDENTCONSISTENCY_T1 = 99;  // refused until given back
    plantlink::IDENTCONSISTENCY_T3 = 99;  // refused for good
    Code(2);
    Tick(50);
    plantlink::IDENTCONSISTENCY_T1 = ident1;
    Tick(2000);  // the chart fills
    Code(128);
    Tick();
    const auto saved = Saved();
    plantlink::IDENTCONSISTENCY_T3 = ident3;
    ASSERT_EQ(saved.size(), 1u);
    const TBatchRecord& r = saved[0];
    EXPECT_EQ(r.outcome, Outcome::Discharged);
    EXPECT_TRUE(r.chartFull);
    EXPECT_EQ(r.codes, "2 128");
    EXPECT_EQ(r.end->utcMs - r.start.utcMs, 102'500);
    ASSERT_TRUE(r.results[archive::T1] && r.results[archive::T2] && r.results[archive::T3]);
    EXPECT_TRUE(r.results[archive::T1]->taken);
    EXPECT_TRUE(r.results[archive::T2]->taken);
    EXPECT_FALSE(r.results[archive::T3]->taken);
    EXPECT_EQ(r.results[archive::T2]->text, "30" + kDeg + "/102s");
}

TEST_F(Keeper, ABatchAcrossTheCounterWrap) {
    // The counter wraps 1235 ms after firstTick, in the middle of the batch. Times taken as 32-bit
    // differences run on evenly, while a plain comparison of tick values would see time jump back.
    firstTick = fake.tick = 0xFFFFFFFFu - 1234;
    StartKeeper();
    window.time1 = 1;
    window.time2 = 2;
    SetValue(20);
    Code(3);
    Tick(60);  // 3 s, the counter wrapping after 1.2 s
    Code(128);
    Tick();
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    const TBatchRecord& r = saved[0];
    ASSERT_EQ(r.ticks.size(), 61u);
    for (size_t i = 0; i < r.ticks.size(); ++i) EXPECT_EQ(r.ticks[i].ms, 50 * i);
    EXPECT_EQ(r.end->utcMs - r.start.utcMs, 3000);
    EXPECT_EQ(r.results[archive::T1]->seconds, 1u);
    EXPECT_EQ(r.results[archive::T3]->seconds, 2u);
    EXPECT_EQ(r.results[archive::T2]->seconds, 3u);
    EXPECT_EQ(r.outcome, Outcome::Discharged);
}

// An archive that cannot be written: one line when it starts failing, one
// when it writes again, nothing lost meanwhile, results to the plant as ever.
// Mounts a file system of 1 MiB at FOLDER, in a mount namespace of this
// process's own; false where this process may not.
bool SmallFileSystem(const fs::path& folder) {
    // Static, so the process leaves its old mount namespace once however often this is called. The
    // order matters: the mounts are made private only after the unshare, and without that step a
    // later mount could spread to the rest of the system.
    static const bool own =
        geteuid() == 0 && unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    fs::create_directories(folder);
    return own && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
}

TEST_F(Keeper, AFailingArchiveLogsTwoLinesAndLosesNothing) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the file size limit fails instead
    struct Case {
        const char* name;
        std::function<void(Keeper&)> breakIt, mendIt;
        const char* failing;  // in the first line
    };
    const std::vector<Case> cases = {
        {"its folder is a file",
         [](Keeper& k) {
             testsupport::WriteFile(k.dir / "data" / "in", ""), k.settings.path = k.dir / "data" / "in" / "batches.db";
         },
         [](Keeper& k) { fs::remove(k.dir / "data" / "in"), fs::create_directory(k.dir / "data" / "in"); },
         "cannot make its folder"},
        {"deleted while running",
         [](Keeper& k) {
             k.keeper->Drain();
             for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(k.settings.path.string() + suffix);
         },
         [](Keeper&) {}, "removed while in use"},
        {"a file past the size limit",
         [](Keeper& k) {
             k.keeper->Drain();
             const rlimit limit{64 * 1024, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         [](Keeper&) {
             const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &none);
         },
         "disk I/O error"},
        {"the file read-only at start",  // on a small file system of its own, remounted read-only
         [](Keeper& k) {
             archive::TStore::OpenForWriting(k.settings.path);
             mount(nullptr, k.settings.path.parent_path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
         },
         [](Keeper& k) { mount(nullptr, k.settings.path.parent_path().c_str(), nullptr, MS_REMOUNT, nullptr); },
         "cannot be written: Read-only file system"},
        {"the disk full",  // a small file system of its own (root only: it mounts one)
         [](Keeper& k) {
             k.keeper->Drain();
             // Filled to its last byte.
             FILE* filler = std::fopen((k.settings.path.parent_path() / "filler").c_str(), "w");
             std::vector<char> block(4096, 'x');
             while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {}
             std::fclose(filler);
         },
         [](Keeper& k) { fs::remove(k.settings.path.parent_path() / "filler"); }, "database or disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(dir / "data");
        SetUp();
        const bool small =
            std::string(c.name) == "the disk full" || std::string(c.name) == "the file read-only at start";
        if (small) {
            if (!SmallFileSystem(dir / "data" / "small")) {
                if (std::getenv("CI")) ADD_FAILURE() << "cannot mount a small file system";
                continue;
            }
            settings.path = dir / "data" / "small" / "batches.db";
        }
        const bool before =
            std::string(c.name) == "its folder is a file" || std::string(c.name) == "the file read-only at start";
        if (before) c.breakIt(*this);
        StartKeeper();
        window.time1 = 1;
        SetValue(50);
        Code(2);
        Tick(20);
        if (!before) c.breakIt(*this);
        Tick(400);  // checkpoints fail
        keeper->Drain();
        c.mendIt(*this);
        char t1[64] = {};
        ASSERT_EQ(store->Get(store->Ident(plantlink::NAMECONSISTENCY_T1), t1), 0);
        Code(128);
        Tick(400);  // the next checkpoints succeed
        const auto saved = Saved();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].outcome, Outcome::Discharged);
        EXPECT_EQ(saved[0].ticks.size(), 421u);
        ASSERT_TRUE(saved[0].results[archive::T1]);
        EXPECT_EQ(saved[0].results[archive::T1]->text, t1);  // the plant had it while the archive failed
        std::vector<std::string> archiveLines;
        for (const std::string& line : LogMessages())
            if (line.find("Archive") != std::string::npos) archiveLines.push_back(line);
        ASSERT_EQ(archiveLines.size(), 2u) << testing::PrintToString(archiveLines);
        EXPECT_EQ(archiveLines[0].rfind("# Archive ", 0), 0u);
        EXPECT_NE(archiveLines[0].find(c.failing), std::string::npos) << archiveLines[0];
        EXPECT_EQ(archiveLines[1], "INFO: Archive " + settings.path.string() + " writes again");
        keeper.reset();
        if (small) umount2((dir / "data" / "small").c_str(), MNT_DETACH);
    }
}

// An archive replaced under the running instrument (restored from a backup,
// swapped by hand): the next batches go to the new file with ids that go
// on from the run's, so that no id of this instrument names two batches.
TEST_F(Keeper, AnArchiveReplacedWhileRunningGetsIdsThatGoOnFromTheRun) {
    StartKeeper();
    for (const uint8_t code : {2, 3}) Code(code), Tick(40), Code(128), Tick(3), Code(0), Tick(2);
    const auto before = Saved();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[1].id, 2);
    // An empty archive of the same schema, renamed over the one in use.
    const fs::path fresh = dir / "data" / "fresh.db";
    archive::TStore::OpenForWriting(fresh);
    fs::rename(fresh, settings.path);
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(settings.path.string() + suffix);
    Code(2), Tick(40), Code(128), Tick(3);
    const auto after = Saved();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].id, 3);
    EXPECT_EQ(after[0].codes, "2 128");
}

// A retention that fails holds no save back: the batches are saved, the
// failure is one line with its cause, and retention is tried again at its
// pace until it works.
TEST_F(Keeper, ARetentionThatFailsHoldsNoSaveBack) {
    OldBatches(1, 10);
    {
        auto writer = archive::TStore::OpenForWriting(settings.path);
        ASSERT_EQ(
            sqlite3_exec(writer->Handle(),
                         "CREATE TRIGGER held BEFORE DELETE ON batches BEGIN SELECT RAISE(ABORT, 'held here'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    settings.retainEvery = std::chrono::milliseconds(20);
    StartKeeper();
    Code(2);
    Tick(40);
    Code(128);
    Tick(3);
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].outcome, Outcome::Discharged);
    ASSERT_TRUE(DrainUntil([&] { return !ArchiveLines().empty(); }));
    {
        auto writer = archive::TStore::OpenForWriting(settings.path);
        ASSERT_EQ(sqlite3_exec(writer->Handle(), "DROP TRIGGER held", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ASSERT_TRUE(DrainUntil([&] { return ArchiveLines().size() > 1; }));
    EXPECT_EQ(ArchiveLines(), (std::vector<std::string>{"# Archive " + settings.path.string() +
                                                            ": remove old batches: held here; tried again at the next "
                                                            "hourly retention",
                                                        "INFO: Archive: 1 old batch(es) removed"}));
    EXPECT_EQ(Saved().size(), 1u);
}

// Retention keeps what the publisher has not sent, unless MaxMiB forces it
// out; then it says how many of the batches it removed were not yet
// published. Without a publisher nothing waits for the outbox.
TEST_F(Keeper, RetentionSaysHowManyUnpublishedBatchesItRemoved) {
    struct Case {
        const char* name;
        bool published;
        int maxMiB;
        const char* line;  // with the count removed in place of %
    };
    const std::vector<Case> cases = {
        {"no publisher", false, 5120, "INFO: Archive: % old batch(es) removed"},
        {"publishing", true, 5120, nullptr},
        {"publishing, over MaxMiB", true, 1,
         "WARNING: Archive: % old batch(es) removed to keep within [Archive] MaxMiB, % of them not yet published"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(dir / "data");
        SetUp();
        OldBatches(16, 20'000);  // about 2 MiB
        settings.published = c.published;
        settings.maxMiB = c.maxMiB;
        StartKeeper();
        const size_t kept = Saved().size();
        std::vector<std::string> expected;
        if (c.line) {
            std::string line = c.line;
            for (size_t at; (at = line.find('%')) != std::string::npos;) line.replace(at, 1, std::to_string(16 - kept));
            expected.push_back(line);
        }
        EXPECT_EQ(ArchiveLines(), expected);
        EXPECT_EQ(kept == 16, !c.line);
    }
}

// A stop cuts a long retention short between two steps; what it removed so
// far is said all the same.
TEST_F(Keeper, AStopDuringALongRetentionSaysWhatItRemoved) {
    constexpr int kOld = 300;
    OldBatches(kOld, 4000);  // about 7 MiB, removed a few at a time
    settings.published = true;
    settings.maxMiB = 1;
    StartKeeper();
    const auto left = [&] { return int(archive::TStore::OpenForReading(settings.path)->List({}).size()); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (left() == kOld && std::chrono::steady_clock::now() < deadline) {}
    keeper->Stop();
    const std::string removed = std::to_string(kOld - left());
    EXPECT_EQ(ArchiveLines(), (std::vector<std::string>{"WARNING: Archive: " + removed +
                                                        " old batch(es) removed to keep within [Archive] MaxMiB, " +
                                                        removed + " of them not yet published"}));
}

// A batch left running by an earlier run ends at the start, and publishing
// is told at once that its record waits, without a save of this run.
TEST_F(Keeper, ABatchCutShortIsPublishedWithoutWaitingForASave) {
    {
        TBatchRecord cut;
        cut.id = 1;
        cut.batchClass = 1;
        cut.codes = "1";
        cut.start.utcMs = kUtcAtFirstTick - 60'000;
        archive::TStore::OpenForWriting(settings.path)->Save(cut);
    }
    StartKeeper();
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].outcome, Outcome::Interrupted);
    EXPECT_EQ(saves.load(), 1);
}

TEST_F(Keeper, ADamagedArchiveIsMovedAsideAndABatchCutShortIsMarked) {
    testsupport::WriteFile(settings.path, std::string(8192, 'x'));
    StartKeeper();
    keeper->Drain();
    auto log = LogMessages();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rfind("# Archive " + settings.path.string() + " failed its integrity check: moved aside as " +
                               settings.path.string() + ".corrupt-",
                           0),
              0u)
        << log[1];
    keeper.reset();

    // A batch left running by a run that ended without saying.
    TBatchRecord cut;
    {
        auto writer = archive::TStore::OpenForWriting(settings.path);
        cut.id = writer->LastId() + 1;
        cut.batchClass = 1;
        cut.codes = "1";
        cut.start.utcMs = kUtcAtFirstTick - 60'000;
        writer->Save(cut);
    }
    StartKeeper();
    Code(1);
    Tick(3);
    keeper->Stop();
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].outcome, Outcome::Interrupted);
    EXPECT_EQ(saved[1].id, cut.id + 1);  // ids go on
    EXPECT_EQ(LogMessages().back(), "WARNING: Archive: 1 batch(es) cut short by an earlier run marked interrupted");
    int corrupt = 0;
    for (const auto& entry : fs::directory_iterator(dir / "data"))
        corrupt += entry.path().filename().string().rfind("batches.db.corrupt-", 0) == 0;
    EXPECT_EQ(corrupt, 1);
}

// A new archive in place of a damaged one gives ids no earlier run gave:
// they go on from the wall clock's milliseconds at its making, also after a
// restart before its first batch, so that a collector never takes a new
// batch for one it holds under the same id.
TEST_F(Keeper, ANewArchiveInPlaceOfADamagedOneGivesIdsNoEarlierRunGave) {
    StartKeeper();
    for (const uint8_t code : {2, 3}) Code(code), Tick(40), Code(128), Tick(3), Code(0), Tick(2);
    ASSERT_EQ(Saved().back().id, 2);
    keeper.reset();
    testsupport::WriteFile(settings.path, std::string(8192, 'x'));
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(settings.path.string() + suffix);
    const int64_t madeAtUtcMs = kUtcAtFirstTick + int64_t(uint32_t(fake.tick - firstTick));
    StartKeeper();
    keeper->Drain();
    keeper.reset();
    StartKeeper();
    Code(2), Tick(40), Code(128), Tick(3), Code(0), Tick(2);
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_GT(saved[0].id, madeAtUtcMs);
}

TEST(ArchiveSettings, ReadFromTheMainConfiguration) {
    testsupport::TempDir dir;
    testsupport::WorkingDir cd(dir.path());
    const fs::path here = fs::canonical(dir.path());
    kordavo_u::LOGFILENAME = (dir / "kordavo.log").string();
    kordavo_u::CreateLog();
    struct Case {
        const char* ini;
        std::optional<std::tuple<fs::path, int, int>> settings;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"", std::tuple{here / "data" / "batches.db", 730, 5120}, nullptr},
        {"[Archive]\nPath=\n", std::nullopt, nullptr},
        {"[Archive]\nPath=hist\\b.db\nKeepDays=30\nMaxMiB=10\n", std::tuple{here / "hist" / "b.db", 30, 10}, nullptr},
        {"[Archive]\nKeepDays=0\n", std::tuple{here / "data" / "batches.db", 730, 5120},
         "WARNING: [Archive] KeepDays 0 is below 1, the archive uses 730"},
        {"[Archive]\nKeepDays=abc\n", std::tuple{here / "data" / "batches.db", 730, 5120},
         "WARNING: [Archive] KeepDays=abc is not a whole number from 1 to 2147483647, the archive uses 730"},
        {"[Archive]\nMaxMiB=1.5\n", std::tuple{here / "data" / "batches.db", 730, 5120},
         "WARNING: [Archive] MaxMiB=1.5 is not a whole number from 1 to 2147483647, the archive uses 5120"},
        {"[Archive]\nMaxMiB=4294967296\n", std::tuple{here / "data" / "batches.db", 730, 5120},
         "WARNING: [Archive] MaxMiB=4294967296 is not a whole number from 1 to 2147483647, the archive uses 5120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        const size_t lines = testsupport::LogMessages(kordavo_u::LOGFILENAME).size();
        testsupport::WriteFile(dir / "k.ini", c.ini);
        const auto s = archive::ReadArchiveSettings(toolkit::TIniFile((dir / "k.ini").string()));
        ASSERT_EQ(s.has_value(), c.settings.has_value());
        if (s) {
            EXPECT_EQ(std::tuple(s->path, s->keepDays, s->maxMiB), *c.settings);
        }
        const auto log = testsupport::LogMessages(kordavo_u::LOGFILENAME);
        ASSERT_EQ(log.size(), lines + (c.logged ? 1 : 0));
        if (c.logged) {
            EXPECT_EQ(log.back(), c.logged);
        }
    }
}

}  // namespace
