/*
 * Gathers a libpq connection string from a settings file or the environment, without checking its
 * keywords.
 */
#include "plantdb/conninfo.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace plantdb {

std::string ConnInfo(const std::optional<std::filesystem::path>& file) {
    if (!file) {
        const char* text = std::getenv(kConnInfoVariable);
        return text ? text : "";
    }
    std::ifstream in(*file);
    if (!in) throw std::runtime_error("cannot read the connection settings in " + file->string());
    std::string conninfo, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Only a leading # makes a comment, so a password may contain one.
        if (first == std::string::npos || line[first] == '#') continue;
        // The lines "dbname=plant" and "port=5432" become "dbname=plant port=5432".
        conninfo += (conninfo.empty() ? "" : " ") + line.substr(first);
    }
    return conninfo;
}

}  // namespace plantdb
