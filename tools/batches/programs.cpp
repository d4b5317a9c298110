/*
 * Locates another of the suite's programs relative to the running executable and replaces this
 * process with it; a table indexed by Program supplies its file name and help text.
 */
#include "tools/batches/programs.h"

#include "tools/batches/options.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace batches {

namespace {

// Beside this program (the build), else in the private library folder
// relative to it (installed).
std::filesystem::path ProgramPath(std::string_view program) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (std::filesystem::exists(here / program, ec)) return here / program;
    // Answered without a check, so a missing program shows up as the failure of execv in Become.
    return here / ".." / KORDAVO_PRIVATE_LIBDIR / program;
}

struct TProgramTexts {
    std::string_view name, runs;
};

// By Program; kordavo-batches's --help is its usage.
constexpr TProgramTexts kPrograms[] = {{"kordavo-batches", ""},
                                       {"kordavo-batches-pictures", "the picture commands"},
                                       {"kordavo-batches-database", "list, show and stats with --database"}};

}  // namespace

// The enumerator's value is the index, so kPrograms must keep the order of Program: Database is 2,
// the third row.
std::string_view ProgramName(Program program) { return kPrograms[static_cast<int>(program)].name; }

std::string_view ProgramRuns(Program program) { return kPrograms[static_cast<int>(program)].runs; }

void Become(Program program, char** argv) {
    const std::filesystem::path path = ProgramPath(ProgramName(program));
    // execv returns only on failure, so its result needs no test; argv goes on unchanged, argv[0]
    // included.
    execv(path.c_str(), argv);
    throw TFault("cannot run " + std::string(ProgramName(program)) + ", " + path.string() + ": " +
                 std::strerror(errno));
}

}  // namespace batches
