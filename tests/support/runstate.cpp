/*
 * Resets global state spread over four modules, so one test's run does not leak into the next
 * within the same process.
 */
#include "tests/support/runstate.h"

#include "dial/dial.h"
#include "kordavo_u/kordavo_u.h"
#include "monitor/cycle.h"
#include "plantlink/plantvars.h"

#include <cstring>

namespace testsupport {

void ResetRunState() {
    // A fresh object brings the type's own initial values.
    monitor::theCycle = monitor::TCycle{};
    plantlink::MIXER1ON = 0;
    plantlink::CONSISTENCYDISPLAY = 0.0;
    plantlink::CONSISTENCYDEGREE = 0;
    for (char* buffer : {plantlink::ORDERCODE, plantlink::RECIPECODE, plantlink::BATCHSTATE, plantlink::BATCHVOLUME})
        std::memset(buffer, 0, plantlink::kDescriptorSize);
    dial::OLDUHEL = 0.0;
    kordavo_u::CHYBA_ZAPISU = 0;
}

}  // namespace testsupport
