/*
 * Matches a lone argument against two fixed options, printing the answer before the caller sets
 * anything up.
 */
#include "cli.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace bench {

std::optional<int> Answered(int argc, char** argv, const char* usage, void (*more)()) {
    // argc counts the program's name, so --help beside another argument goes unanswered here.
    if (argc != 2) return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s", usage);
        if (more) {
            // Keeps the usage ahead of anything MORE writes around stdio's buffer.
            std::fflush(stdout);
            more();
        }
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s " KORDAVO_VERSION "\n", std::filesystem::path(argv[0]).filename().c_str());
        return 0;
    }
    return std::nullopt;
}

}  // namespace bench
