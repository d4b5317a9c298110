#include "tools/batches/pictures.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace batches {

namespace {

constexpr char kProgram[] = "kordavo-batches-pictures";

// Beside this program (the build), else in the private library folder
// relative to it (installed).
std::filesystem::path ProgramPath() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (std::filesystem::exists(here / kProgram, ec)) return here / kProgram;
    return here / ".." / KORDAVO_PRIVATE_LIBDIR / kProgram;
}

}  // namespace

void RunPictures(char** argv) {
    const std::filesystem::path path = ProgramPath();
    execv(path.c_str(), argv);
    throw TFault("cannot run the picture commands, " + path.string() + ": " + std::strerror(errno));
}

}  // namespace batches
