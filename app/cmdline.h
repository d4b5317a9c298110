// The instrument's command line: `--help` and `--version`, nothing else.
#pragma once

#include <optional>
#include <ostream>

namespace cmdline {

// Answers --help or --version on OUT, or refuses any other argument on ERR.
// Returns the exit code when the process must end now, without touching any
// file; nothing when there are no arguments and the instrument starts.
std::optional<int> HandleArguments(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace cmdline
