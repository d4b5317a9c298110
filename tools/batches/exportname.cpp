/*
 * Puts a file name together from the local date, the filter texts that are not empty and the
 * extension; only the filter texts have characters replaced, so "C25/30" becomes "C25_30".
 */
#include "tools/batches/exportname.h"

#include "tools/batches/batchrow.h"

namespace batches {

std::string ExportName(const std::vector<std::pair<std::string_view, std::string>>& filter, int64_t nowUtcMs,
                       std::string_view extension) {
    std::string name = "batches-" + LocalText(nowUtcMs).substr(0, 10);
    for (const auto& [what, text] : filter) {
        if (text.empty()) continue;
        name += "-" + std::string(what) + "-";
        // The cast matters where char is signed: bytes of UTF-8 letters would be negative there
        // and all turn into '_'.
        for (const char c : text)
            name += static_cast<unsigned char>(c) <= ' ' ||
                            std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos
                        ? '_'
                        : c;
    }
    return name + std::string(extension);
}

}  // namespace batches
