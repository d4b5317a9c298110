// The name the window's export suggests.
#include "tests/batches/fixture.h"
#include "tools/batches/exportname.h"

#include <gtest/gtest.h>

namespace {

// Checks that an export's suggested name is built from the day, then each filter that has a value
// as its key and value, then the extension.
TEST(ExportName, TheDateAndTheFilterAsAFileNameHoldsThem) {
    // The day comes from a UTC instant, so the zone is pinned to keep the expected names the same
    // on every machine.
    const batchtests::ScopedTimeZone tz(batchtests::kBerlin);
    struct Case {
        // Pairs in a list, as their order shows in the name: recipe before order in the third
        // case.
        std::vector<std::pair<std::string_view, std::string>> filter;
        const char* extension;
        const char* name;
    };
    // An empty recipe drops out with its key; blank, slash and colon each become one underscore,
    // while hyphens stay, so "2026-12-16 14:00" gives "2026-12-16_14_00".
    const Case cases[] = {
        {{}, ".csv", "batches-2026-12-16.csv"},
        {{{"recipe", ""}, {"since", "7d"}}, ".pdf", "batches-2026-12-16-since-7d.pdf"},
        {{{"recipe", "C25/30 XC2"}, {"order", "4711"}}, ".csv", "batches-2026-12-16-recipe-C25_30_XC2-order-4711.csv"},
        {{{"until", "2026-12-16 14:00"}}, ".csv", "batches-2026-12-16-until-2026-12-16_14_00.csv"},
        {{{"recipe", "a\\b*c?d\"e<f>g|h\ti"}}, ".csv", "batches-2026-12-16-recipe-a_b_c_d_e_f_g_h_i.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(batches::ExportName(c.filter, batchtests::kNowUtcMs, c.extension), c.name);
    }
}

}  // namespace
