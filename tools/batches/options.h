// The command line of kordavo-batches: the commands, the options they take
// and the ones several share, and how a fault becomes the one line on
// standard error and the exit code.
#pragma once

#include "archive/store.h"
#include "toolkit/core/paths.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace batches {

// Exit codes.
inline constexpr int kDone = 0;
inline constexpr int kFaultFound = 1;
inline constexpr int kBadUsage = 2;

// Bad usage: an unknown command or option, a missing or malformed value.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fault found: an unknown id, a file that cannot be written.
class TFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOption {
    std::string_view name;   // "--since"
    std::string_view value;  // what it takes, "WHEN"; empty for a flag
    std::string_view help;
};

// Taken by every command.
inline constexpr TOption kArchiveOption{"--archive", "PATH", "the archive to read (default data/batches.db)"};
// Shared by several commands.
inline constexpr TOption kSinceOption{"--since", "WHEN", "batches started at or after WHEN"};
inline constexpr TOption kUntilOption{"--until", "WHEN", "batches started before WHEN"};
inline constexpr TOption kRecipeOption{"--recipe", "R", "batches whose recipe holds R, case aside"};
inline constexpr TOption kOrderOption{"--order", "O", "batches whose order holds O, case aside"};
inline constexpr TOption kExactOption{"--exact", "", "--recipe and --order: the whole text, exactly"};
inline constexpr TOption kClassOption{"--class", "N", "batches of class N"};
inline constexpr TOption kOutcomeOption{"--outcome", "O", "batches that ended so: discharged, mixer off, ..."};
inline constexpr TOption kAboveOption{"--above", "", "batches with a result above their class's threshold"};
inline constexpr TOption kShiftsOption{"--shifts", "HH:MM,...",
                                       "with --by shift: each shift's start (default [Batches] Shifts,\n"
                                       "                    or 06:00,14:00,22:00)"};
inline constexpr TOption kClientOption{"--client", "C", "with --database: the batches of instrument C"};
inline constexpr TOption kFormatOption{"--format", "F", "table (the default), csv or json"};
inline constexpr TOption kDialectOption{"--dialect", "D",
                                        "CSV for: plain (the default), excel (as the locale has it),\n"
                                        "                    excel-comma or excel-semicolon; implies --format csv"};
inline constexpr TOption kWideOption{"--wide", "",
                                     "with list: the results' values and seconds, the threshold,\n"
                                     "                    whether above it, local start and end as columns"};
// A command's own.
inline constexpr TOption kCurveOption{"--curve", "", "with show: the curve, one row per tick"};
inline constexpr TOption kByOption{"--by", "G",
                                   "with stats: one group per recipe, class, order, or local day,\n"
                                   "                    week, month or shift"};
inline constexpr TOption kCapabilityOption{"--capability", "",
                                           "with stats: per class, sigma, Cpk and the share above the threshold"};
// The picture commands'.
inline constexpr TOption kOutputOption{"-o", "FILE", "the file to write: a picture (.png, .svg) or a report (.pdf)"};
inline constexpr TOption kDayOption{"--day", "DATE", "with report: the day, YYYY-MM-DD, today or yesterday"};
inline constexpr TOption kShiftOption{"--shift", "HH:MM-HH:MM",
                                      "with report: only that shift of the day (22:00-06:00 runs into the next day)"};
inline constexpr TOption kCurvesOption{"--curves", "",
                                       "with report: each batch's curve too, 12 a page after the tables"};
inline constexpr TOption kSizeOption{"--size", "WxH",
                                     "with plot and control: the picture in pixels (default 1200x600)"};
inline constexpr TOption kAsChartOption{
    "--as-chart", "", "with plot: the picture as the instrument's chart draws it, not on true seconds"};
inline constexpr TOption kResultOption{"--result", "T", "with control: the result charted, t1, t2 or t3"};
inline constexpr TOption kBaselineOption{"--baseline", "WHEN..WHEN",
                                         "with control: the limits from the batches started in that period"};
// Every mixer's batches, as kordavo-collect keeps them, in place of the
// archive (verbs.h: the commands that take it).
inline constexpr TOption kDatabaseOption{
    "--database", "FILE",
    "every mixer's batches from PostgreSQL, the connection string in FILE\n"
    "                    (--database= : from KORDAVO_COLLECT_CONNINFO or libpq's PG* variables)"};

// A command line after its command's name.
struct Args {
    std::filesystem::path archive = archive::kDefaultPath;
    // The root of the drive the main configuration lies on (settings.h).
    std::filesystem::path root = toolkit::DriveRoot();
    int64_t nowUtcMs = 0;               // what durations in WHEN count back from
    std::vector<std::string> operands;  // the words that are not options, in order
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;

    std::optional<std::string> Value(std::string_view name) const;
    bool Flag(std::string_view name) const { return flags.contains(name); }
};

// A command as its command line is checked; what runs it: verbs.h.
struct TCommand {
    std::string_view name;
    std::string_view operands;  // "ID", or empty
    std::string_view summary;   // one line
    std::span<const TOption> options;
};

// WORDS, the command line after COMMAND's name, as "--name VALUE" or
// "--name=VALUE" options, flags and operands. Throws TUsageError for an
// option COMMAND does not take or one without its value.
Args ParseArgs(const TCommand& command, std::span<const std::string> words, int64_t nowUtcMs);

enum class Format { Table, Csv, Json };
// --format, CSV where only --dialect is given; throws TUsageError for an
// unknown form or a --dialect with another form.
Format FormatOf(const Args& args);
// --since, --until, --recipe, --order, --exact, --class, --outcome,
// --above and --client; throws TUsageError for a malformed value, or
// --client without --database.
archive::TFilter FilterOf(const Args& args);
// --client; throws TUsageError without --database.
std::optional<std::string> ClientOf(const Args& args);
// The archive, read-only; throws archive::TArchiveError. Where it is of a
// newer schema and the instrument kept its batches beside it
// (archive::OwnSchemaPath), that file, with a line on ERR saying so.
std::unique_ptr<archive::TStore> OpenArchive(const Args& args, std::ostream& err);

// Runs BODY; what it throws becomes one line "kordavo-batches: ..." on ERR
// and the exit code: bad usage 2, any fault found 1.
int Guarded(std::ostream& err, const std::function<int()>& body);

}  // namespace batches
