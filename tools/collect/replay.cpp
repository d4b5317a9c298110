#include "tools/collect/replay.h"

#include "tools/collect/message.h"

#include <stdexcept>

namespace collect {

std::string Replay(plantdb::TPgStore& store, int64_t id) {
    const auto row = store.Rejected(id);
    if (!row) throw std::runtime_error("no rejected row " + std::to_string(id));
    const std::string name = "rejected row " + std::to_string(id) + " (" + row->topic + ")";
    try {
        Save(store, ParseMessage(row->topic, row->payload));
    } catch (const std::runtime_error& e) {  // TBadPayload or plantdb::TPgError
        throw std::runtime_error(name + " still cannot be stored: " + e.what());
    }
    // Saved before the row goes: a replay cut in between is done again, and a
    // message saved twice changes nothing.
    store.ForgetRejected(id);
    return name + " stored; the row is removed";
}

}  // namespace collect
