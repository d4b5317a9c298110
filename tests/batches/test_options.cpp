// The command line's words as a command sees them, and what bad usage
// turns into.
#include "tools/batches/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace batches;

// The empty second field, where an option with a value names it (WHEN, PATH), makes this a flag.
constexpr TOption kCurve{"--curve", "", "the curve"};
// --until is left out on purpose of the cases below, which expect it to be refused; --archive is
// accepted without being listed.
constexpr TOption kOptions[] = {kSinceOption, kRecipeOption, kFormatOption, kCurve};
constexpr TCommand kCommand{"try", "ID", "a command to parse for", kOptions};

Args Parse(const std::vector<std::string>& words) { return ParseArgs(kCommand, words, 0); }

TEST(Options, SplitsOptionsFlagsAndOperands) {
    // The flag doesn't take the word after it, so 8 stays an operand between 7 and the lone dash.
    // Values come both as the next word and after an equals sign.
    const Args args = Parse({"7", "--since", "today", "--recipe=R 12", "--curve", "8", "--archive", "/a/b.db", "-"});
    EXPECT_EQ(args.operands, (std::vector<std::string>{"7", "8", "-"}));
    EXPECT_EQ(args.Value("--since"), "today");
    EXPECT_EQ(args.Value("--recipe"), "R 12");
    EXPECT_EQ(args.Value("--format"), std::nullopt);
    EXPECT_TRUE(args.Flag("--curve"));
    EXPECT_EQ(args.archive, "/a/b.db");
    EXPECT_EQ(Parse({}).archive, archive::kDefaultPath);
    // A value may itself start with a dash: "--recipe -1".
    EXPECT_EQ(Parse({"--recipe", "-1"}).Value("--recipe"), "-1");
}

TEST(Options, BadUsageIsOneLineAndExitCodeTwo) {
    struct Case {
        std::vector<std::string> words;
        std::string line;
    };
    // The first four fail while the words are parsed. The format xml and the month 13 are
    // well-formed words, and fail only when FormatOf and FilterOf read them.
    const Case cases[] = {
        {{"--until", "today"}, "kordavo-batches: unknown option '--until' for try (kordavo-batches --help)\n"},
        {{"--since"}, "kordavo-batches: --since needs a value: --since WHEN\n"},
        {{"--archive"}, "kordavo-batches: --archive needs a value: --archive PATH\n"},
        {{"--curve=yes"}, "kordavo-batches: --curve takes no value\n"},
        {{"--format", "xml"}, "kordavo-batches: unknown --format 'xml': give table, csv or json\n"},
        {{"--since", "2026-13-01"},
         "kordavo-batches: malformed --since '2026-13-01': give YYYY-MM-DD, 'YYYY-MM-DD HH:MM[:SS]', today, "
         "yesterday, or <N>m, <N>h, <N>d back\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        std::ostringstream err;
        // Guarded turns what the body throws into the line in err and the exit code. kDone is
        // reached only if nothing was thrown, and then fails the comparison with kBadUsage.
        const int code = Guarded(err, [&] {
            const Args args = Parse(c.words);
            FormatOf(args);
            FilterOf(args);
            return kDone;
        });
        EXPECT_EQ(code, kBadUsage);
        EXPECT_EQ(err.str(), c.line);
    }
}

TEST(Options, AFaultFoundIsExitCodeOne) {
    std::ostringstream err;
    // The return type has to be written out: a body that only throws would be deduced as void.
    EXPECT_EQ(Guarded(err, []() -> int { throw TFault("no batch 7 in the archive"); }), kFaultFound);
    EXPECT_EQ(err.str(), "kordavo-batches: no batch 7 in the archive\n");
}

}  // namespace
