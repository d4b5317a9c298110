// kordavo-batches never loads what its listing does not need, so that a
// listing starts in a few milliseconds: the picture commands (plot, report,
// view, control) draw with Qt and run in kordavo-batches-pictures, on the archive or
// the plant-wide database; list, show and stats with --database read
// PostgreSQL and run in kordavo-batches-database.
// kordavo-batches becomes (exec) that program once it has checked the
// command line (verbs.h). Each stands beside kordavo-batches in the build,
// and in the instrument's private library folder when installed.
#pragma once

#include <string_view>

namespace batches {

enum class Program { Batches, Pictures, Database };

// PROGRAM's file name: "kordavo-batches", "kordavo-batches-pictures".
std::string_view ProgramName(Program program);
// What a private PROGRAM runs, as its --help says: "the picture commands".
std::string_view ProgramRuns(Program program);

// Becomes PROGRAM with the same command line ARGV; answers only by throwing
// TFault when that program cannot be run.
[[noreturn]] void Become(Program program, char** argv);

}  // namespace batches
