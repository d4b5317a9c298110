// Dispatch: the verb a command line names, run where its row says, and the
// programs' --help.
#include "toolkit/core/wallclock.h"
#include "tools/batches/verbs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace batches {

namespace {

constexpr char kWhenHelp[] =
    "WHEN is a date YYYY-MM-DD (its midnight), a date and time\n"
    "'YYYY-MM-DD HH:MM[:SS]' or YYYY-MM-DDTHH:MM[:SS], a time of today HH:MM[:SS],\n"
    "today, yesterday, or a time back from now: <N>m minutes, <N>h hours, <N>d\n"
    "days (8h, 7d). Dates and times are local (TZ), and so are the days, weeks and\n"
    "shifts stats groups by; the output shows each batch's times in ISO 8601 with\n"
    "the UTC offset in force at the batch.\n";

constexpr char kExitCodes[] =
    "Exit codes:\n"
    "  0  done\n"
    "  1  a fault found: an unknown id; an archive that is missing, of another\n"
    "     schema version or damaged; a database that cannot be reached or holds no\n"
    "     batches of the collector's schema; a file that cannot be written\n"
    "  2  bad usage: an unknown command or option, a missing or malformed value\n";

// The verb's name with its operands after one blank, or the bare name when it takes none, so that
// the column arithmetic in Usage sees no trailing blank.
std::string Synopsis(const TCommand& command) {
    std::string text(command.name);
    if (!command.operands.empty()) text += " " + std::string(command.operands);
    return text;
}

// "--since WHEN", "--curve".
std::string Head(const TOption& option) {
    return std::string(option.name) + (option.value.empty() ? "" : " ") + std::string(option.value);
}

// Builds the help from kVerbs in one pass: the loop prints each command with its options in
// brackets and collects those options on the way, so the list under "Options:" can only follow
// once the loop is done. A new row in kVerbs shows up here without a change to this function.
std::string Usage() {
    std::ostringstream out;
    out << "Usage: kordavo-batches COMMAND [OPTIONS]\n"
           "       kordavo-batches --help | --version\n"
           "\n"
           "Looks back at the batches the instrument keeps in its archive. The archive is\n"
           "opened read-only: this program never writes to it and never holds up the\n"
           "instrument while it writes.\n"
           "\nCommands:\n";
    // Seeded with --archive, which puts it at the head of the list and keeps a command that names
    // it too from adding a second row.
    std::vector<TOption> options = {kArchiveOption};
    for (const TVerb& verb : kVerbs) {
        const TCommand& command = verb.command;
        // Pads the summaries to one column: a synopsis of 4 characters gets 12 blanks, one of 14
        // gets 2. The min keeps the unsigned subtraction from wrapping round on a longer one,
        // which still gets 2 blanks and pushes its summary to the right.
        out << "  " << Synopsis(command) << std::string(16 - std::min<size_t>(14, Synopsis(command).size()), ' ')
            << command.summary << "\n";
        std::string line;
        for (const TOption& option : command.options) {
            line += " [" + Head(option) + "]";
            // Several commands share options, so one is listed by name once, with the help text of
            // the first command that has it.
            if (std::none_of(options.begin(), options.end(), [&](const TOption& o) { return o.name == option.name; }))
                options.push_back(option);
        }
        if (!line.empty()) out << "   " << line << "\n";
    }
    out << "\nOptions:\n";
    for (const TOption& option : options) {
        // Same padding as the commands, two wider: "--since WHEN" has 12 characters and gets 6
        // blanks, and 2 is the least.
        out << "  " << Head(option) << std::string(18 - std::min<size_t>(16, Head(option).size()), ' ') << option.help
            << "\n";
    }
    out << "  (--archive is taken by every command)\n\n" << kWhenHelp << "\n" << kExitCodes;
    return out.str();
}

// A row of PROGRAM's own: one it runs with or without --database.
bool Runs(Program program, const TVerb& verb) { return verb.program == program || verb.onDatabase == program; }

// The help of a private PROGRAM.
std::string PrivateUsage(Program program) {
    // Joins the names of the verbs this program runs with "|", in the order of kVerbs.
    std::string names;
    for (const TVerb& verb : kVerbs)
        if (Runs(program, verb)) names += (names.empty() ? "" : "|") + std::string(verb.command.name);
    return "Usage: " + std::string(ProgramName(program)) + " " + names + " [OPTIONS]\nRuns " +
           std::string(ProgramRuns(program)) +
           " of kordavo-batches, which starts it in its place;\n"
           "see kordavo-batches --help and kordavo-batches(1).\n";
}

// The verb WORDS name, of those PROGRAM takes: kordavo-batches takes every
// one, a private program its own. Throws TUsageError.
const TVerb& Named(Program program, const std::vector<std::string>& words) {
    const TVerb* verb = words.empty() ? nullptr : FindVerb(words[0]);
    // A private program gives one message for no word, an unknown word and a verb that another
    // program runs; kordavo-batches tells the first two apart below.
    if (program != Program::Batches) {
        if (verb && Runs(program, *verb)) return *verb;
        throw TUsageError("no command of " + std::string(ProgramName(program)) + " given (kordavo-batches --help)");
    }
    // Has to come before the next check, whose message reads words[0].
    if (words.empty()) throw TUsageError("no command given (kordavo-batches --help)");
    if (!verb) throw TUsageError("unknown command '" + words[0] + "' (kordavo-batches --help)");
    return *verb;
}

}  // namespace

int Dispatch(int argc, char** argv, Program program, std::span<const TRun> runs) {
    // The min keeps the range valid when argc is 0: it is then empty instead of starting past its
    // end.
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    // Help and version count only as the sole word and are answered before any verb is looked up;
    // after a verb, "--help" goes to ParseArgs like any other option.
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << (program == Program::Batches ? Usage() : PrivateUsage(program));
        return kDone;
    }
    if (words.size() == 1 && words[0] == "--version") {
        std::cout << ProgramName(program) << " " KORDAVO_VERSION "\n";
        return kDone;
    }
    return Guarded(std::cerr, [&] {
        const TVerb& verb = Named(program, words);
        // subspan(1) needs at least one word, which holds because Named has thrown on an empty
        // command line. The clock is read once here, so all times of the command count from the
        // same moment.
        const Args args = ParseArgs(verb.command, std::span(words).subspan(1), toolkit::UtcMsNow());
        // Only kordavo-batches hands over; a private program skips this and runs the verb itself,
        // or it would start itself again. The arguments are parsed before the handover, so a usage
        // error shows up without starting the other program, which gets the untouched argv and
        // parses it anew.
        if (program == Program::Batches) {
            const Program runner =
                verb.onDatabase && args.Value(kDatabaseOption.name) ? *verb.onDatabase : verb.program;
            if (runner != program) Become(runner, argv);
        }
        const auto run =
            std::find_if(runs.begin(), runs.end(), [&](const TRun& r) { return r.verb == verb.command.name; });
        // RUNS holds just the verbs linked into this program, so a row in kVerbs that names a
        // program without a matching entry in its table ends here as a fault.
        if (run == runs.end())
            throw TFault(std::string(ProgramName(program)) + " does not run " + std::string(verb.command.name));
        const int code = run->run(args, std::cout, std::cerr);
        // What went to standard output reached it whole, or the run failed
        // (a full disk under a redirection).
        if (!std::cout.flush()) throw TFault(std::string("cannot write the standard output: ") + std::strerror(errno));
        return code;
    });
}

}  // namespace batches
