// The POSIX twin of sessionend_win.cpp: the session's end comes as SIGHUP or
// SIGTERM, which toolkit::TStopSignals hands to the event loop; the loop's
// end then runs the orderly stop, and nothing ends the process before it.
#include "app/sessionend.h"

namespace app {

void WhenSessionEnds(std::function<int()> /*finish*/) {}

}  // namespace app
