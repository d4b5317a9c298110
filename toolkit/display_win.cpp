// The Windows twin of display.cpp. A Windows program's desktop is the
// operator's session itself: it is there before the application object is
// made, and it is not a connection that can break under a standing window
// (the session ends with WM_ENDSESSION, which the stop requests report).
// So nothing is unreachable, and no loss is ever reported.
#include "toolkit/display.h"

namespace toolkit {

TDisplayProbe::TDisplayProbe() = default;

TDisplayProbe::~TDisplayProbe() = default;

void WhenDisplayLost(std::function<int(const std::string& display)>) {}

}  // namespace toolkit
