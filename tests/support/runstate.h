// The state a run builds up, as at program start again.
#pragma once

namespace testsupport {

// Puts back what the instrument keeps from tick to tick as it is at program
// start: the measurement cycle's state, the plant variables' values last read
// (not their identifiers: the link stays as it is), the needle's angle and
// the count of event log lines lost.
void ResetRunState();

}  // namespace testsupport
