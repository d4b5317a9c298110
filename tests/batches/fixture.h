// A small archive of hand-made batches, for the commands' tests.
#pragma once

#include "archive/record.h"
#include "tests/batches/timezone.h"
#include "tests/support/support.h"
#include "tools/batches/verbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace batchtests {

// Four batches of December 2026 at +01:00: 1 and 2 on the 15th, 3 and 4
// (still running) on the 16th; recipes R12 and R7, orders 4711 and 4712.
std::vector<archive::TBatchRecord> FixtureRecords();

// Batches 5 to 8 of 2026-12-17 at +01:00, one order each, level 70, whose
// results stand above the level in different places: "first" (T1 only),
// "middle" (T2 only, T3 at the level), "two-taken" (T1 of the two taken,
// no T3) and "none". The first three are above their threshold, "none" is
// not.
std::vector<archive::TBatchRecord> AboveRecords();

// An archive at PATH holding FixtureRecords().
void MakeFixtureArchive(const std::filesystem::path& path);

// What a command answered.
struct TRun {
    int code = 0;
    std::string out, err;
};

// 2026-12-16T14:03:07+01:00, an hour after batch 4 started.
inline constexpr int64_t kNowUtcMs = 1797426187000;

// The fixture archive in a folder of its own, in Berlin's time zone, and
// the commands run on it in-process as the program runs them.
class FixtureArchive : public ::testing::Test {
protected:
    FixtureArchive() { MakeFixtureArchive(path_); }
    // VERB with WORDS after its name, and --archive of the fixture, as
    // Dispatch runs it.
    TRun Run(const batches::TRun& verb, std::vector<std::string> words) const;
    // A batch more in the fixture's archive.
    void Add(const archive::TBatchRecord& record) const;
    const std::filesystem::path& path() const { return path_; }

private:
    ScopedTimeZone tz_{kBerlin};
    testsupport::TempDir dir_;
    std::filesystem::path path_ = dir_ / "batches.db";
};

}  // namespace batchtests
