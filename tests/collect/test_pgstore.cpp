// The plant-wide database on its own: a curve's every point, at the ends of
// its types' ranges, comes back from PostgreSQL as it was saved.
#include "plantdb/pgstore.h"
#include "tests/collect/fixture.h"

#include <cmath>
#include <limits>

namespace collecttests {
namespace {

using Float = std::numeric_limits<float>;
using Int = std::numeric_limits<int32_t>;
// 4,294,967,295 is more than PostgreSQL's signed 32-bit integer can hold, so a time kept as one
// would not come back.
constexpr uint32_t kLastMs = std::numeric_limits<uint32_t>::max();

struct TCurveCase {
    const char* name;
    std::vector<archive::TStep> steps;
    std::vector<archive::TTick> ticks;
};

// The same value, NaN as NaN.
bool Same(float a, float b) {
    // == alone takes -0.0f for 0.0f, so the sign bits are compared too; the tick of -0.0f at 5 ms
    // needs this.
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

TEST(PgStore, CurvesComeBackPointForPoint) {
    const std::vector<TCurveCase> cases = {
        {"no curve", {}, {}},
        {"steps without ticks", {{0, 20}, {1000, 21}}, {}},
        {"ticks without steps", {}, {{0, 12.5f}, {1000, 12.75f}}},
        {"one point each", {{7, 0}}, {{7, 0.0f}}},
        {"negative values", {{0, -1}, {5, -40}, {9, Int::min()}}, {{0, -0.5f}, {5, -0.0f}, {9, -Float::max()}}},
        {"the largest values", {{kLastMs - 1, Int::max()}, {kLastMs, Int::max()}}, {{kLastMs, Float::max()}}},
        {"values a plant reading cannot be",
         {},
         {{1, Float::quiet_NaN()}, {2, Float::infinity()}, {3, -Float::infinity()}, {4, Float::min()}}},
    };
    // Declared before the store, so that it is destroyed after it and the store never outlives its
    // database.
    testsupport::TPostgres postgres;
    plantdb::TPgStore store(postgres.ConnInfo());
    store.Migrate();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The ids run from 1 to 7, one batch to a case, so no case writes over the curve of
        // another under the same client.
        archive::TBatchRecord saved = MakeRecord(int64_t(i + 1), 0);
        saved.steps = cases[i].steps;
        saved.ticks = cases[i].ticks;
        store.Save({"mixer-a", saved});

        const auto stored = store.Batch("mixer-a", saved.id);
        // An ASSERT, since the lines below dereference the batch.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->steps, saved.steps);
        ASSERT_EQ(stored->ticks.size(), saved.ticks.size());
        // Ticks are compared field by field: with == on the floats the NaN tick at 1 ms would not
        // even equal itself. The sizes are asserted first because the loop indexes both curves.
        for (size_t t = 0; t < saved.ticks.size(); ++t) {
            EXPECT_EQ(stored->ticks[t].ms, saved.ticks[t].ms);
            EXPECT_PRED2(Same, stored->ticks[t].plant, saved.ticks[t].plant) << "tick " << t;
        }
    }
}

}  // namespace
}  // namespace collecttests
