/*
 * Makes batch records with predictable contents and works on a store for the archive's tests.
 * FullRecord fills in what BareRecord leaves open; AsVersion and QueryNumber go past the store's
 * own methods with SQL on its handle.
 */
#include "records.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace archivetest {

using namespace archive;

TBatchRecord FullRecord(int64_t id, int64_t startUtcMs, int steps) {
    TBatchRecord r = BareRecord(id, startUtcMs);
    // 50 ms after the last chart step: 60 steps end at 12050 ms.
    r.end = TWallTime{startUtcMs + steps * 200 + 50, 60};
    r.codes = "2 128 0";
    r.order = "4711";
    r.recipe = "R12";
    r.state = "wet";
    r.volume = "2.5";
    r.results[T1] = TResult{"42°/6s", 42, 6, true};
    r.results[T2] = TResult{"55°/21s", 55, 21, false};
    r.results[T3] = TResult{"-3°/15s", -3, 15, true};
    r.outcome = Outcome::Discharged;
    for (int k = 1; k <= steps; ++k) {
        // Values run from -10 to 109: step 1 gives 27, step 4 gives 148 % 120 - 10 = 18.
        r.steps.push_back({uint32_t(k * 200), (k * 37) % 120 - 10});
        // t counts down so that the times rise: step 1 has ticks at 50, 100, 150 and 200 ms.
        for (int t = 3; t >= 0; --t) r.ticks.push_back({uint32_t(k * 200 - t * 50), float(k) * 0.37f - float(t)});
    }
    return r;
}

TBatchRecord BareRecord(int64_t id, int64_t startUtcMs) {
    TBatchRecord r;
    r.id = id;
    r.start = {startUtcMs, 60};
    r.batchClass = 2;
    r.level = 80;
    r.time1 = 6;
    r.time2 = 15;
    r.range = 100;
    return r;
}

TRetained RetainAll(TStore& store, const TRetention& rule) {
    TRetained all;
    for (TRetained step; (step = store.RetainStep(rule)).more;) {
        all.removed += step.removed;
        all.unpublished += step.unpublished;
    }
    return all;
}

void AsVersion(TStore& store, int version) {
    // SQLite refuses to drop a column that an index uses, so the index goes before the columns.
    const std::string sql = std::string(
                                "DROP INDEX batches_changed; DROP TABLE changes;"
                                "ALTER TABLE batches DROP COLUMN chart_full; ALTER TABLE batches DROP COLUMN revision;"
                                "ALTER TABLE batches DROP COLUMN changed; UPDATE outbox SET payload = '' "
                                "WHERE topic = 'batch';") +
                            (version == 1 ? "DROP TABLE outbox;" : "") +
                            "PRAGMA user_version = " + std::to_string(version);
    if (sqlite3_exec(store.Handle(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(store.Handle()));
}

int64_t QueryNumber(TStore& store, const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(store.Handle(), sql, -1, &s, nullptr);
    sqlite3_step(s);
    // SQLite reads a NULL as 0 here, as from max() over no rows.
    const int64_t n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

}  // namespace archivetest
