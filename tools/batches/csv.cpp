/*
 * Builds one CSV row from its cells, deciding field by field whether to quote: 5" pipe becomes
 * "5"" pipe", while plain text passes unchanged.
 */
#include "tools/batches/csv.h"

namespace batches {

std::string CsvRow(std::span<const std::string> fields) {
    std::string row;
    for (const std::string& field : fields) {
        // Compares addresses, not texts, so a later field equal to the first still gets its comma.
        if (&field != fields.data()) row += ',';
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            row += field;
            continue;
        }
        row += '"';
        for (const char c : field) row += c == '"' ? std::string("\"\"") : std::string(1, c);
        row += '"';
    }
    return row + "\r\n";
}

}  // namespace batches
