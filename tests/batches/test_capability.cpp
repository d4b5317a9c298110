// stats --capability: per group, class and threshold level, sigma from the
// moving range, Cpk against the threshold, the share above it.
#include "tests/batches/fixture.h"
#include "tools/batches/commands.h"

#include <gtest/gtest.h>

namespace {

constexpr batches::TRun kStats{"stats", batches::RunStats};

// Beside the fixture's R12 batches of class 2 (level 70; T1 65 and 61, T2
// 72 and 68, T3 81 and 77) and its R7 batch (class 1, level 50, T1 55): an
// R12 batch of class 3 (level 80) between them, and an R7 batch at a level
// raised to 60.
class Capability : public batchtests::FixtureArchive {
protected:
    Capability() {
        archive::TBatchRecord r = batchtests::FixtureRecords()[1];
        r.id = 20;
        r.start.utcMs += 3600000;  // 2026-12-15T15:30:00+01:00
        r.level = 60;
        r.results[archive::T1]->value = 58;
        Add(r);
        r = batchtests::FixtureRecords()[0];
        r.id = 21;
        r.start.utcMs += 4 * 3600000;  // 2026-12-15T12:00:00+01:00
        r.batchClass = 3;
        r.level = 80;
        r.results = {archive::TResult{"", 70, 6, true}, std::nullopt, std::nullopt};
        Add(r);
    }
};

TEST_F(Capability, PerGroupClassAndLevel) {
    // R12 class 2: sigma = 4 / 1.128 = 3.546 from its own two batches (the
    // class 3 batch between them is not of its run); Cpk = (70 - mean) /
    // 10.638.
    const batchtests::TRun run = Run(kStats, {"--capability", "--by", "recipe", "--format", "csv"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "recipe,class,level,batches,"
              "t1_count,t1_mean,t1_sigma,t1_cpk,t1_above,t1_above_share,"
              "t2_count,t2_mean,t2_sigma,t2_cpk,t2_above,t2_above_share,"
              "t3_count,t3_mean,t3_sigma,t3_cpk,t3_above,t3_above_share\r\n"
              "R12,2,70,3,2,63.00,3.55,0.66,0,0.0000,2,70.00,3.55,0.00,1,0.5000,2,79.00,3.55,-0.85,2,1.0000\r\n"
              "R12,3,80,1,1,70.00,,,0,0.0000,0,,,,0,,0,,,,0,\r\n"
              "R7,1,50,1,1,55.00,,,1,1.0000,0,,,,0,,0,,,,0,\r\n"
              "R7,1,60,1,1,58.00,,,0,0.0000,0,,,,0,,0,,,,0,\r\n");
}

TEST_F(Capability, TableAndJsonByClass) {
    EXPECT_EQ(Run(kStats, {"--capability", "--by", "class", "--recipe", "R12"}).out,
              "class  class  level  batches      n  mean   sigma  Cpk    above  share\n"
              "2      2      70     3        T1  2  63.00  3.55   0.66   0      0.0000\n"
              "                              T2  2  70.00  3.55   0.00   1      0.5000\n"
              "                              T3  2  79.00  3.55   -0.85  2      1.0000\n"
              "3      3      80     1        T1  1  70.00                0      0.0000\n"
              "                              T2  0                       0\n"
              "                              T3  0                       0\n");
    const std::string json = Run(kStats, {"--capability", "--recipe", "R7", "--format", "json"}).out;
    EXPECT_EQ(json,
              "[\n"
              "{\"by\":\"all\",\"group\":\"all\",\"class\":1,\"level\":50,\"batches\":1,"
              "\"t1\":{\"count\":1,\"mean\":55.00,\"sigma\":null,\"cpk\":null,\"above\":1,\"above_share\":1.0000},"
              "\"t2\":{\"count\":0,\"mean\":null,\"sigma\":null,\"cpk\":null,\"above\":0,\"above_share\":null},"
              "\"t3\":{\"count\":0,\"mean\":null,\"sigma\":null,\"cpk\":null,\"above\":0,\"above_share\":null}},\n"
              "{\"by\":\"all\",\"group\":\"all\",\"class\":1,\"level\":60,\"batches\":1,"
              "\"t1\":{\"count\":1,\"mean\":58.00,\"sigma\":null,\"cpk\":null,\"above\":0,\"above_share\":0.0000},"
              "\"t2\":{\"count\":0,\"mean\":null,\"sigma\":null,\"cpk\":null,\"above\":0,\"above_share\":null},"
              "\"t3\":{\"count\":0,\"mean\":null,\"sigma\":null,\"cpk\":null,\"above\":0,\"above_share\":null}}\n"
              "]\n");
}

// The shifts of 2026-12-15 (06:00: R12's batches 1 and 21; 14:00: R7's 2
// and 20) and of the 16th (R12's 3 and 4), named as stats names them; CSV
// in the spreadsheet's dialect asked for.
TEST_F(Capability, ByShiftInTheDialectAskedFor) {
    const batchtests::TRun run = Run(kStats, {"--capability", "--by", "shift", "--dialect", "excel-semicolon"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "\xEF\xBB\xBFshift;class;level;batches;"
              "t1_count;t1_mean;t1_sigma;t1_cpk;t1_above;t1_above_share;"
              "t2_count;t2_mean;t2_sigma;t2_cpk;t2_above;t2_above_share;"
              "t3_count;t3_mean;t3_sigma;t3_cpk;t3_above;t3_above_share\r\n"
              "2026-12-15 06:00;2;70;1;1;65,00;;;0;0,0000;1;72,00;;;1;1,0000;1;81,00;;;1;1,0000\r\n"
              "2026-12-15 06:00;3;80;1;1;70,00;;;0;0,0000;0;;;;0;;0;;;;0;\r\n"
              "2026-12-15 14:00;1;50;1;1;55,00;;;1;1,0000;0;;;;0;;0;;;;0;\r\n"
              "2026-12-15 14:00;1;60;1;1;58,00;;;0;0,0000;0;;;;0;;0;;;;0;\r\n"
              "2026-12-16 06:00;2;70;2;1;61,00;;;0;0,0000;1;68,00;;;0;0,0000;1;77,00;;;1;1,0000\r\n");
}

// The moving range runs over one mixer's batches in turn: not over the
// plant-wide database's, and that is said before any database is asked.
TEST_F(Capability, NotWithTheDatabase) {
    const batchtests::TRun run = Run(kStats, {"--capability", "--database=/nonexistent/conninfo"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("--capability reads one instrument's archive, not with --database"), std::string::npos)
        << run.err;
}

}  // namespace
