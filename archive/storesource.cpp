// The archive as a store of batches that the engineer's programs read
// through one interface (queries.h), as they read the plant-wide database.
#include "archive/store.h"

namespace archive {

namespace {

std::vector<TClientRecord> OfNoClient(std::vector<TBatchRecord> records) {
    std::vector<TClientRecord> out;
    out.reserve(records.size());
    for (TBatchRecord& record : records) out.push_back({"", std::move(record)});
    return out;
}

}  // namespace

std::vector<TClientRecord> TStore::Batches(const TFilter& filter) { return OfNoClient(List(filter)); }

std::optional<TBatchRecord> TStore::Batch(const std::string& client, int64_t id) {
    if (!client.empty()) return std::nullopt;
    return Batch(id, true);
}

std::vector<std::string> TStore::ClientsOf(int64_t id) {
    if (!Batch(id, false)) return {};
    return {""};
}

std::vector<TClientRecord> TStore::BatchesChanged(const TFilter& filter, int64_t afterChange) {
    return OfNoClient(ListChanged(filter, afterChange));
}

}  // namespace archive
