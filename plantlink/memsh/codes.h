// Results of the variable store's calls.
#pragma once

#include <cstdint>

namespace memsh {

// MemShOpen: 1 when open, else one of these.
inline constexpr int32_t kOpenMissing = -1;   // no store of that name
inline constexpr int32_t kOpenNotStore = -2;  // something else has the name
inline constexpr int32_t kOpenFailed = -3;    // no access, or it could not be mapped
inline constexpr int32_t kOpenUnsafe = -4;    // others than owner and group may write it

// MemShGetIdentVarName: > 0 for a defined name, else one of these.
inline constexpr int32_t kIdentUnknown = 0;
inline constexpr int32_t kIdentNotOpen = -1;

// Reads and writes.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kUnknownIdent = 1;  // not handed out, or the store does not define its name
inline constexpr int32_t kNotOpen = 2;
inline constexpr int32_t kBusy = 3;
inline constexpr int32_t kBadArgument = 4;
inline constexpr int32_t kTooLong = 5;  // more bytes than the variable holds (a text: with its NUL)
// The store was removed, its name removed or given to another object, or it
// shrank; looked for again.
inline constexpr int32_t kNoStore = 6;
inline constexpr int32_t kSizeChanged = 7;  // the store defines the name with another size now

}  // namespace memsh
