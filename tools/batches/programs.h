// kordavo-batches never loads what its listing does not need, so that a
// listing starts in a few milliseconds: the picture commands (plot, report,
// view) draw with Qt and run in kordavo-batches-pictures; list and stats
// with --database read PostgreSQL and run in kordavo-batches-database.
// kordavo-batches becomes (exec) that program once it has checked the
// command line. Each stands beside kordavo-batches in the build, and in the
// instrument's private library folder when installed.
#pragma once

#include "tools/batches/options.h"

#include <span>
#include <string_view>

namespace batches {

inline constexpr char kPicturesProgram[] = "kordavo-batches-pictures";
inline constexpr char kDatabaseProgram[] = "kordavo-batches-database";

// Becomes PROGRAM with the same command line ARGV; answers only by throwing
// TFault when that program cannot be run.
[[noreturn]] void Become(const char* program, char** argv);

// The main of such a program: runs the one of COMMANDS that ARGV names
// (kordavo-batches's command line); --help says that PROGRAM runs WHAT,
// --version states the version.
int RunBecome(int argc, char** argv, std::span<const TCommand* const> commands, std::string_view program,
              std::string_view what);

}  // namespace batches
