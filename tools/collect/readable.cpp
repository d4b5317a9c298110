/*
 * Turns the error code of a trial read into words; EISDIR gets its own text instead of strerror's.
 */
#include "tools/collect/readable.h"

#include "toolkit/core/readable.h"

#include <cerrno>
#include <cstring>

namespace collect {

std::string WhyUnreadable(const std::filesystem::path& file) {
    const int error = toolkit::ReadError(file);
    if (error == 0) return "";
    return error == EISDIR ? "it is a folder" : std::strerror(error);
}

}  // namespace collect
