// The Windows twin of guard.cpp. A view of a section stays backed as long as
// it is mapped: a section never shrinks under its views, so the call runs as
// it is and is never abandoned.
#include "plantlink/memsh/guard.h"

namespace memsh {

bool Guarded(const void* /*base*/, size_t /*bytes*/, void (*fn)(void*), void* arg) {
    fn(arg);
    return true;
}

}  // namespace memsh
