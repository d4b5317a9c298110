// list --wide and --dialect: the numbers behind each row, and the CSV form
// for a spreadsheet in the locale it runs in.
#include "tests/batches/fixture.h"
#include "tests/e2e/process.h"
#include "tools/batches/commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

namespace fs = std::filesystem;

constexpr batches::TRun kList{"list", batches::RunList};
constexpr batches::TRun kShow{"show", batches::RunShow};

class CsvForms : public batchtests::FixtureArchive {};

// The plain form's columns first, as they are; then the values and seconds
// of T1 to T3, the threshold, whether above it, and local start and end.
TEST_F(CsvForms, WideAddsTheNumbersAfterThePlainColumns) {
    const batchtests::TRun run = Run(kList, {"--wide", "--format", "csv", "--until", "2026-12-16 13:00"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "id,start,end,class,order,recipe,state,volume,t1,t2,t3,outcome,t1_value,t1_seconds,t2_value,t2_seconds,"
              "t3_value,t3_seconds,threshold,above,local_start,local_end\r\n"
              "1,2026-12-15T08:00:00+01:00,2026-12-15T08:02:05+01:00,2,4711,R12,ok,2.5,65°/6s,72°/21s,81°/15s,"
              "discharged,65,6,72,21,81,15,70,1,2026-12-15 08:00:00,2026-12-15 08:02:05\r\n"
              "2,2026-12-15T14:30:00+01:00,2026-12-15T14:31:10+01:00,1,4711,R7,\"wet, \"\"very\"\"\",,55°/6s,,,"
              "mixer off,55,6,,,,,50,1,2026-12-15 14:30:00,2026-12-15 14:31:10\r\n"
              "3,2026-12-16T09:15:00+01:00,2026-12-16T09:17:30+01:00,2,4712,R12,ok,2.5,61°/6s,68°/30s,77°/17s,"
              "discharged,61,6,68,30,77,17,70,1,2026-12-16 09:15:00,2026-12-16 09:17:30\r\n");
}

// Local times are those of the zone the command runs in, whatever offset
// the batch was stored with.
TEST_F(CsvForms, LocalTimesInTheZoneTheCommandRunsIn) {
    const batchtests::ScopedTimeZone utc("UTC0");
    const batchtests::TRun run = Run(kList, {"--wide", "--format", "csv", "--order", "4711"});
    EXPECT_NE(run.out.find(",2026-12-15 07:00:00,2026-12-15 07:02:05\r\n"), std::string::npos) << run.out;
}

// excel takes the form of the locale's decimal mark: a semicolon and the
// decimal comma in German, a comma and the point in the C locale.
TEST_F(CsvForms, ExcelTakesTheFormOfTheLocale) {
    const testsupport::TempDir locales;
    ASSERT_EQ(e2e::Run({"localedef", "-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()}, {}), 0);
    struct Case {
        const char* locale;
        const char* curveRow;  // the curve's second row
    };
    const Case cases[] = {{"de_DE.UTF-8", "0,05;;9,5\r\n"}, {"C", "0.05,,9.5\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        setenv("LOCPATH", locales.path().c_str(), 1);
        setenv("LC_ALL", c.locale, 1);
        const batchtests::TRun run = Run(kShow, {"1", "--curve", "--dialect", "excel"});
        unsetenv("LC_ALL");
        unsetenv("LOCPATH");
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("\r\n" + std::string(c.curveRow)), std::string::npos) << run.out;
    }
}

TEST_F(CsvForms, ADialectIsForCsvOnly) {
    const batchtests::TRun json = Run(kList, {"--dialect", "excel", "--format", "json"});
    EXPECT_EQ(json.code, 2);
    EXPECT_EQ(json.err, "kordavo-batches: --dialect is for CSV, not --format json\n");
    const batchtests::TRun unknown = Run(kList, {"--dialect", "lotus"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("unknown --dialect 'lotus'"), std::string::npos);
}

}  // namespace
