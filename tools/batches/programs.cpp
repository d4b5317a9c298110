#include "tools/batches/programs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace batches {

namespace {

// Beside this program (the build), else in the private library folder
// relative to it (installed).
std::filesystem::path ProgramPath(const char* program) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (std::filesystem::exists(here / program, ec)) return here / program;
    return here / ".." / KORDAVO_PRIVATE_LIBDIR / program;
}

}  // namespace

void Become(const char* program, char** argv) {
    const std::filesystem::path path = ProgramPath(program);
    execv(path.c_str(), argv);
    throw TFault(std::string("cannot run ") + program + ", " + path.string() + ": " + std::strerror(errno));
}

int RunBecome(int argc, char** argv, std::span<const TCommand* const> commands, std::string_view program,
              std::string_view what) {
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    std::string names;
    for (const TCommand* command : commands) names += (names.empty() ? "" : "|") + std::string(command->name);
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << "Usage: " << program << " " << names << " [OPTIONS]\n"
                  << "Runs " << what << " of kordavo-batches, which starts it in its place;\n"
                  << "see kordavo-batches --help and kordavo-batches(1).\n";
        return kDone;
    }
    if (words.size() == 1 && words[0] == "--version") {
        std::cout << program << " " KORDAVO_VERSION "\n";
        return kDone;
    }
    return Guarded(std::cerr, [&] {
        for (const TCommand* command : commands) {
            if (words.empty() || command->name != words[0]) continue;
            const Args args = ParseArgs(*command, std::span(words).subspan(1), NowUtcMs());
            return command->run(args, std::cout, std::cerr);
        }
        throw TUsageError("no command of " + std::string(program) + " given (kordavo-batches --help)");
    });
}

}  // namespace batches
