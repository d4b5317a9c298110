// The end of the operator's session while the instrument runs, as this
// build's platform has it (sessionend.cpp for POSIX, sessionend_win.cpp).
#pragma once

#include <functional>

namespace app {

// From this call on, for the rest of the process: when the operator's
// session ends, FINISH runs on the GUI thread, after the window's stop
// request has been reported (toolkit::TStopSignals), and the process ends
// there with the exit code FINISH answers. Call it once the window exists.
//
// On Windows the session's end is WM_QUERYENDSESSION, and once a program has
// answered it Windows may end the program at any moment; so the orderly stop
// (FINISH: the window's destroy handler, the archive, the final stage) runs
// before the answer. On POSIX the session's end comes as SIGHUP or SIGTERM,
// and the event loop's end runs the orderly stop: FINISH is not needed there.
void WhenSessionEnds(std::function<int()> finish);

}  // namespace app
