// The archive as a store of batches that the engineer's programs read
// through one interface (queries.h), as they read the plant-wide database.
#include "archive/store.h"

namespace archive {

std::vector<TClientRecord> TStore::Batches(const TFilter& filter) {
    std::vector<TClientRecord> out;
    for (TBatchRecord& record : List(filter)) out.push_back({"", std::move(record)});
    return out;
}

std::optional<TBatchRecord> TStore::Batch(const std::string& client, int64_t id) {
    if (!client.empty()) return std::nullopt;
    return Batch(id, true);
}

}  // namespace archive
