// What arrives from the broker: a batch record or a result, as the
// instruments publish them (UTF-8 JSON, "schema": 1, "client").
#pragma once

#include "plantdb/pgstore.h"

#include <stdexcept>
#include <string_view>
#include <variant>

namespace collect {

inline constexpr int kPayloadSchema = 1;

// A payload that is not a batch record or result of a schema this program
// reads: it can never be stored, however often it comes again.
class TBadPayload : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TMessage = std::variant<plantdb::TClientRecord, plantdb::TClientResult>;

// PAYLOAD as what its TOPIC's last level names ("batch" or "result");
// throws TBadPayload.
TMessage ParseMessage(std::string_view topic, std::string_view payload);

}  // namespace collect
