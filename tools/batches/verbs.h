// The verbs of kordavo-batches in one table, each row naming the program
// that runs it (programs.h). Every program's main is Dispatch: kordavo-batches
// checks the command line and runs the rows that are its own, or becomes the
// program of the row; each private program runs the rows that are its own.
#pragma once

#include "tools/batches/options.h"
#include "tools/batches/programs.h"

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace batches {

struct TVerb {
    TCommand command;
    Program program;  // the program that runs it
    // The program that runs it with --database, for a verb that takes it.
    std::optional<Program> onDatabase = std::nullopt;
};

// In the order --help lists them.
extern const std::span<const TVerb> kVerbs;

// The verb named NAME, or nothing.
const TVerb* FindVerb(std::string_view name);

// What runs a verb with its command line, in the program that runs it. It
// throws what goes wrong (TUsageError, or any fault found); Dispatch turns
// that into one line and the exit code.
using VerbRun = int(const Args& args, std::ostream& out, std::ostream& err);

// A verb a program runs, and what runs it there.
struct TRun {
    std::string_view verb;
    VerbRun* run;
};

// The main of PROGRAM, with kordavo-batches's command line ARGV: --help,
// --version, or the verb ARGV names with its command line checked, run by
// the one of RUNS of its name where PROGRAM runs it; else kordavo-batches
// becomes the program that does, and a private program refuses it. What
// goes wrong is one line on standard error and the exit code (Guarded).
int Dispatch(int argc, char** argv, Program program, std::span<const TRun> runs);

}  // namespace batches
