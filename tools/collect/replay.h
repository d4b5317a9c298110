// kordavo-collect --replay: a message kept in the table rejected, stored once
// the cause that kept it out is mended.
#pragma once

#include "plantdb/pgstore.h"

#include <cstdint>
#include <string>

namespace collect {

// The message of rejected row ID read and saved as if it had just arrived,
// then the row removed; what was done, as one line. Throws
// std::runtime_error when there is no such row or its message still cannot
// be stored (the row then stays as it is).
std::string Replay(plantdb::TPgStore& store, int64_t id);

}  // namespace collect
