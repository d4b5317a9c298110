// kordavo-batches: looks back at the batches the instrument kept in its
// archive. Opens the archive read-only and never writes to it.
#include "tools/batches/commands.h"
#include "tools/batches/control.h"
#include "tools/batches/options.h"
#include "tools/batches/programs.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace batches;

// One line a command: adding a command adds its line here.
const std::vector<const TCommand*> kCommands = {&kList, &kShow, &kStats, &kPlot, &kReport, &kView, &kControl};

constexpr char kWhenHelp[] =
    "WHEN is a date YYYY-MM-DD (its midnight), a date and time\n"
    "'YYYY-MM-DD HH:MM[:SS]' or YYYY-MM-DDTHH:MM[:SS], today, yesterday, or a\n"
    "time back from now: <N>m minutes, <N>h hours, <N>d days (8h, 7d). Dates and\n"
    "times are local (TZ); the output shows each batch's times in ISO 8601 with\n"
    "the UTC offset in force at the batch.\n";

constexpr char kExitCodes[] =
    "Exit codes:\n"
    "  0  done\n"
    "  1  a fault found: an unknown id; an archive that is missing, of another\n"
    "     schema version or damaged; a database that cannot be reached or holds no\n"
    "     batches of the collector's schema; a file that cannot be written\n"
    "  2  bad usage: an unknown command or option, a missing or malformed value\n";

std::string Synopsis(const TCommand& command) {
    std::string text(command.name);
    if (!command.operands.empty()) text += " " + std::string(command.operands);
    return text;
}

// "--since WHEN", "--curve".
std::string Head(const TOption& option) {
    return std::string(option.name) + (option.value.empty() ? "" : " ") + std::string(option.value);
}

std::string Usage() {
    std::ostringstream out;
    out << "Usage: kordavo-batches COMMAND [OPTIONS]\n"
           "       kordavo-batches --help | --version\n"
           "\n"
           "Looks back at the batches the instrument keeps in its archive. The archive is\n"
           "opened read-only: this program never writes to it and never holds up the\n"
           "instrument while it writes.\n"
           "\nCommands:\n";
    // Starts with --archive, which ParseArgs knows apart from the commands' own lists. The other
    // options are added as the commands are met, once per name, so a shared one such as --since is
    // explained once.
    std::vector<TOption> options = {kArchiveOption};
    for (const TCommand* command : kCommands) {
        // Pads to 16 characters so that the summaries line up: "plot ID..." has 10 and gets 6
        // spaces. The cap at 14 keeps the unsigned subtraction from wrapping and leaves two spaces
        // after a longer synopsis.
        out << "  " << Synopsis(*command) << std::string(16 - std::min<size_t>(14, Synopsis(*command).size()), ' ')
            << command->summary << "\n";
        std::string line;
        for (const TOption& option : command->options) {
            line += " [" + Head(option) + "]";
            if (std::none_of(options.begin(), options.end(), [&](const TOption& o) { return o.name == option.name; }))
                options.push_back(option);
        }
        if (!line.empty()) out << "   " << line << "\n";
    }
    out << "\nOptions:\n";
    for (const TOption& option : options) {
        // Pads as the commands do, with wider numbers: "--since WHEN" has 12 characters and gets 6
        // spaces, "--shift HH:MM-HH:MM" has 19 and gets 2.
        out << "  " << Head(option) << std::string(18 - std::min<size_t>(16, Head(option).size()), ' ') << option.help
            << "\n";
    }
    out << "  (--archive is taken by every command)\n\n" << kWhenHelp << "\n" << kExitCodes;
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    // With argc 0 the minimum makes both ends argv, an empty list, instead of starting past the
    // end.
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    // Help counts only as the sole word; "plot --help" reaches ParseArgs and is refused as an
    // unknown option.
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << Usage();
        return kDone;
    }
    if (words.size() == 1 && words[0] == "--version") {
        std::cout << "kordavo-batches " KORDAVO_VERSION "\n";
        return kDone;
    }
    return Guarded(std::cerr, [&] {
        if (words.empty()) throw TUsageError("no command given (kordavo-batches --help)");
        for (const TCommand* command : kCommands) {
            if (command->name != words[0]) continue;
            // The options are parsed before another program can take over, so an unknown option or
            // a missing value is reported here, with the exit code for bad usage.
            const Args args = ParseArgs(*command, std::span(words).subspan(1), NowUtcMs());
            // A command with a null run, such as plot, belongs to the pictures program. This test
            // comes first, so --database does not send it to the other program, and Become must
            // not return here, as the last line would call the null run.
            if (!command->run) Become(kPicturesProgram, argv);
            if (args.Value(kDatabaseOption.name)) Become(kDatabaseProgram, argv);
            return command->run(args, std::cout, std::cerr);
        }
        throw TUsageError("unknown command '" + words[0] + "' (kordavo-batches --help)");
    });
}
