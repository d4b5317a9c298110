// Records the archive's tests save and compare.
#pragma once

#include "archive/record.h"
#include "archive/store.h"

#include <cstdint>

namespace archivetest {

// A two-minute-like batch with every field set, started at STARTUTCMS; its
// curve has STEPS chart steps and four ticks to each.
archive::TBatchRecord FullRecord(int64_t id, int64_t startUtcMs, int steps = 60);

// A batch just started: no end, no results, no curve.
archive::TBatchRecord BareRecord(int64_t id, int64_t startUtcMs);

// Every step of retention by RULE, as the writer takes them, summed up.
archive::TRetained RetainAll(archive::TStore& store, const archive::TRetention& rule);
// Takes STORE's file back to schema VERSION (1 or 2) as that version laid
// it out, with the batches it holds: version 1 had no outbox, version 2 no
// chart flag, revision or change number.
void AsVersion(archive::TStore& store, int version);

// The first column of SQL's first row in STORE, as a number.
int64_t QueryNumber(archive::TStore& store, const char* sql);

inline constexpr int64_t kDayMs = 86'400'000;
// 2026-12-16T00:00:00Z
inline constexpr int64_t kNowMs = 1'797'379'200'000;

}  // namespace archivetest
