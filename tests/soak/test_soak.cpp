// A day of plant time through the measurement cycle: batches back to back,
// the mixer stopping now and then and the plant restarting its store every
// few batches, driven by the fake tick counter. Every result of every batch
// must reach the plant; memory is reported at the end.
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

#include <cstdio>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

// 86,400,000 ms of plant time. At 50 ms a tick, one second is 20 ticks, which is the factor used
// for the batch steps below.
constexpr uint64_t kDayMs = 24ull * 3600 * 1000;
constexpr uint32_t kTickMs = 50;
constexpr int kTime1 = 6, kTime2 = 15;  // control times, seconds
constexpr int kDischargeS = 40;         // batch code 128
constexpr int kIdleS = 43;              // batch code 0
constexpr int kBatchS = 47;             // the next batch starts
constexpr int kMixerStopEvery = 5;      // batches; then 20 s with the mixer off
constexpr int kPlantRestartEvery = 20;  // batches; the store removed and made again

// Answers -1 when the status has no VmRSS line. std::stol skips the padding before the number and
// stops at the unit after it.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

class Plant {
public:
    Plant() { Restart(); }
    // The store object goes before its name is removed, the same order as in Restart.
    ~Plant() {
        store_.reset();
        memsh::PlantStore::Remove();
    }

    void Restart() {
        store_.reset();
        store_ = testsupport::MakePlantStore();
    }
    void Set(const char* name, uint8_t value) { store_->Put(store_->Ident(name), &value, 1); }
    void SetValue(double value) { store_->Put(store_->Ident(plantlink::NAMECONSISTENCYDISPLAY), &value, 8); }
    // The result's text; the plant takes it (empties the variable).
    std::string Take(const char* name) {
        // Zero-filled, so bytes that Get leaves untouched end the string.
        char text[plantlink::kDescriptorSize] = {};
        const int32_t ident = store_->Ident(name);
        store_->Get(ident, text);
        // Emptied after each reading, so a batch that delivers nothing is not counted by the text
        // of the batch before.
        store_->Put(ident, "", 1);
        return text;
    }

private:
    std::unique_ptr<memsh::PlantStore> store_;
};

TEST(Soak, ADayOfBatchesDeliversEveryResult) {
    testsupport::TempDir dir;
    testsupport::PrivateStoreName storeName;
    testsupport::FakeOs fake;
    toolkit::ScopedOs os{fake};
    fs::create_directories(dir / "data");
    kordavo_u::LOGFILENAME = (dir / "data" / "kordavo.log").string();
    kordavo_u::CreateLog();

    Plant plant;
    // Needs the store that Plant has just made; without a link no result could arrive, so the test
    // ends here.
    ASSERT_TRUE(testsupport::LinkPlant());
    testsupport::ResetRunState();
    testsupport::CycleWindow window;
    window.keep = false;
    window.time1 = kTime1;
    window.time2 = kTime2;

    uint64_t plantMs = 0;
    uint64_t ticks = 0;
    // The clock moves first, so the cycle sees the new time in the same tick. plantMs counts the
    // same steps in 64 bits to end the run.
    auto tick = [&] {
        fake.tick += kTickMs;
        plantMs += kTickMs;
        ++ticks;
        monitor::Timer1Timer(window);
    };
    auto idle = [&](int seconds) {
        for (int i = 0; i < seconds * 1000 / static_cast<int>(kTickMs); ++i) tick();
    };

    // Degrees, the UTF-8 degree sign, then the control time: "45°/6s" passes for 6 seconds and
    // fails for 15. A negative SECONDS accepts whatever time the text carries, as the second
    // result needs.
    const std::regex degree("-?[0-9]+\xC2\xB0/([0-9]+)s");
    auto delivered = [&](const std::string& text, int seconds) {
        std::smatch m;
        return std::regex_match(text, m, degree) && (seconds < 0 || std::stoi(m[1]) == seconds);
    };

    long rssStart = 0;
    int batches = 0, restarts = 0, expected = 0, got = 0, lostAfterRestart = 0;
    plant.Set(plantlink::NAMEMIXER1ON, 1);
    // Checked between batches only, so the last one runs to its end. Five batches with their
    // pauses take 5 * 49 + 20 = 265 s; 326 such groups make 86,390 s, so one more batch starts:
    // 1631 batches, 81 restarts and 4893 results expected.
    while (plantMs < kDayMs) {
        const uint8_t code = static_cast<uint8_t>(1 + batches % 4);
        // Runs from 30 to 89: batch 8 gives 86, batch 9 wraps to 33. Neighbouring batches differ,
        // as do their codes, which go round 1 to 4.
        const double target = 30 + (batches * 7) % 60;
        const int steps = kBatchS * 1000 / static_cast<int>(kTickMs);
        for (int i = 0; i < steps; ++i) {
            const double s = i * kTickMs / 1000.0;
            // The code is written only when it changes: at step 0, step 800 (40 s) and step 860
            // (43 s) of 940.
            if (i == 0) plant.Set(plantlink::NAMECONSISTENCYDEGREE, code);
            if (i == kDischargeS * 20) plant.Set(plantlink::NAMECONSISTENCYDEGREE, 128);
            if (i == kIdleS * 20) plant.Set(plantlink::NAMECONSISTENCYDEGREE, 0);
            // Rises linearly for 10 s, then holds: a target of 30 reads 18 at 6 s and 30 from 10 s
            // on.
            plant.SetValue(s < 10 ? target * s / 10 : target);
            tick();
        }
        ++batches;
        const int here = delivered(plant.Take(plantlink::NAMECONSISTENCY_T1), kTime1) +
                         delivered(plant.Take(plantlink::NAMECONSISTENCY_T2), -1) +
                         delivered(plant.Take(plantlink::NAMECONSISTENCY_T3), kTime2);
        expected += 3;
        got += here;
        // Counts losses in every batch since the first restart, not just the one right after it.
        if (restarts > 0) lostAfterRestart += 3 - here;
        if (batches == 1) rssStart = ResidentKiB();  // after the first batch: everything allocated

        if (batches % kMixerStopEvery == 0) {
            plant.Set(plantlink::NAMEMIXER1ON, 0);
            idle(20);
        }
        // Comes after the results were taken, so none goes with the old store. LinkPlant is not
        // called again: later deliveries depend on what the cycle's own ticks do.
        if (batches % kPlantRestartEvery == 0) {
            plant.Restart();
            ++restarts;
        }
        // Written on every pass, because a store made again does not hold the old one's value.
        plant.Set(plantlink::NAMEMIXER1ON, 1);
        idle(2);
    }
    MemShClose();

    const long rssEnd = ResidentKiB();
    const auto logSize = fs::file_size(kordavo_u::LOGFILENAME);
    std::printf(
        "soak: %.1f h of plant time, %llu ticks, %d batches, %d plant restarts\n"
        "soak: results delivered %d of %d expected (%d lost after a plant restart)\n"
        "soak: resident memory %ld KiB after the first batch, %ld KiB at the end; log %ju bytes\n",
        static_cast<double>(plantMs) / 3.6e6, static_cast<unsigned long long>(ticks), batches, restarts, got, expected,
        lostAfterRestart, rssStart, rssEnd, static_cast<uintmax_t>(logSize));
    RecordProperty("delivered", got);
    RecordProperty("expected", expected);
    RecordProperty("rss_start_kib", static_cast<int>(rssStart));
    RecordProperty("rss_end_kib", static_cast<int>(rssEnd));
    // Only the deliveries decide the test; the memory and log figures are reported without a
    // limit.
    EXPECT_EQ(got, expected);
}

}  // namespace
