// The window's stats of the batches it holds, against the store's count.
#include "tests/batches/fixture.h"
#include "tools/batches/batchstats.h"

#include "archive/store.h"

#include <gtest/gtest.h>

namespace {

class BatchStats : public batchtests::FixtureArchive {};

// An absent deviation is compared as -1, a value no real deviation can have. Whether both have one
// is checked separately, so a mismatch is reported as such.
void ExpectSame(const archive::TSummary& a, const archive::TSummary& b) {
    EXPECT_EQ(a.count, b.count);
    EXPECT_DOUBLE_EQ(a.mean, b.mean);
    EXPECT_EQ(a.deviation.has_value(), b.deviation.has_value());
    EXPECT_DOUBLE_EQ(a.deviation.value_or(-1), b.deviation.value_or(-1));
    // Minimum and maximum mean something from one on.
    EXPECT_EQ(a.count > 0 ? a.min : 0, b.count > 0 ? b.min : 0);
    EXPECT_EQ(a.count > 0 ? a.max : 0, b.count > 0 ? b.max : 0);
}

TEST_F(BatchStats, TheStoresFiguresFromTheBatchesRead) {
    {
        // A result at its level is not above it; another class's level.
        auto writer = archive::TStore::OpenForWriting(path());
        // Batch 3 has all three results, which the arrow on T2 below relies on.
        archive::TBatchRecord atLevel = *writer->Batch(3, false);
        atLevel.id = 5;
        atLevel.results[archive::T2]->value = atLevel.level;
        archive::TBatchRecord lower = atLevel;
        lower.id = 6;
        // With the level at 60 instead of 70, the same T1 of 61 and T2 of 70 now count as above.
        lower.level = 60;
        for (const archive::TBatchRecord& r : {atLevel, lower}) writer->Save(r);
        // Above the level somewhere other than in the last result.
        for (archive::TBatchRecord r : batchtests::AboveRecords()) {
            // Ids 5 and 6 are taken by the two batches just saved, so 5 to 8 become 7 to 10.
            r.id += 2;
            writer->Save(r);
        }
    }
    auto store = archive::TStore::OpenForReading(path());
    archive::TFilter r12;
    r12.recipe = "R12";
    archive::TFilter none;
    none.recipe = "none";
    // No batch has the recipe "none": the store may then return no group, and the stats of an
    // empty list must equal a default-constructed one.
    for (const archive::TFilter& filter : {archive::TFilter{}, r12, none}) {
        SCOPED_TRACE(filter.recipe.value_or("all"));
        const std::vector<archive::TGroupStats> counted = store->Stats(filter, archive::GroupBy::All);
        const archive::TGroupStats expected = counted.empty() ? archive::TGroupStats{} : counted[0];
        // The same filter feeds both ways, so a difference lies in the counting and not in the
        // choice of batches.
        const archive::TGroupStats got = batches::StatsOf(store->List(filter));
        EXPECT_EQ(got.batches, expected.batches);
        EXPECT_EQ(got.discharged, expected.discharged);
        EXPECT_EQ(got.above, expected.above);
        for (int w = 0; w < 3; ++w) {
            SCOPED_TRACE(archive::kWhichName[w]);
            ExpectSame(got.results[w].value, expected.results[w].value);
            ExpectSame(got.results[w].seconds, expected.results[w].seconds);
            EXPECT_EQ(got.results[w].above, expected.results[w].above);
        }
    }
}

}  // namespace
