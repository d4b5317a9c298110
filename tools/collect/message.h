// What arrives from the broker: a batch record or a result, as the
// instruments publish them (UTF-8 JSON, "schema", "client").
#pragma once

#include "plantdb/pgstore.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace collect {

// The batch records read: schema 1 (read as revision 1, the chart's filling
// not told) up to the archive's own; results of the archive's own schema.
inline constexpr int kOldestRecordSchema = 1;

// A payload that is not a batch record or result of a schema this program
// reads: it can never be stored, however often it comes again.
class TBadPayload : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    std::string client;  // the "client" it names, when that is a text; else empty
};

// A message whose identity already holds another batch or result (an
// instrument's ids started again): stored, it would be lost, so it is kept
// aside until the rows are mended.
class THeldByAnother : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TMessage = std::variant<plantdb::TClientRecord, plantdb::TClientResult>;

// PAYLOAD as what its TOPIC's last level names ("batch" or "result");
// throws TBadPayload. A text holding a NUL character is refused: the
// database's texts cannot hold one, and cut there two could be one.
TMessage ParseMessage(std::string_view topic, std::string_view payload);

// The instrument MESSAGE came from.
const std::string& Client(const TMessage& message);
// MESSAGE saved in STORE; throws plantdb::TPgError, or THeldByAnother
// saying what its identity holds.
void Save(plantdb::TPgStore& store, const TMessage& message);

}  // namespace collect
