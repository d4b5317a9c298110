// The batch a command line names, by its id and, in the plant-wide
// database, its client.
#include "tools/batches/listing.h"

namespace batches {

std::optional<archive::TClientRecord> NamedBatch(archive::TBatchSource& source, int64_t id,
                                                 const std::optional<std::string>& client) {
    std::string named = client.value_or("");
    // The store is asked who has the id only when it names clients and none was given. A single
    // owner is taken, several are refused with their names listed, and no owner means no such
    // batch.
    if (!client && source.NamesClients()) {
        const std::vector<std::string> clients = source.ClientsOf(id);
        if (clients.empty()) return std::nullopt;
        if (clients.size() > 1) {
            std::string list;
            for (const std::string& c : clients) list += (list.empty() ? "" : ", ") + c;
            throw TUsageError("batch " + std::to_string(id) + " is in the database under several clients: " + list +
                              "; give --client C");
        }
        named = clients.front();
    }
    // A given client may still lack the id, which gives nothing. With no client given and a store
    // that names none, the name is empty here.
    auto record = source.Batch(named, id);
    if (!record) return std::nullopt;
    return archive::TClientRecord{std::move(named), std::move(*record)};
}

}  // namespace batches
