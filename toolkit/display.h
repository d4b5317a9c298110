// Whether the window system can be reached, asked before the application
// object exists: Qt ends the process when it cannot open its display.
#pragma once

#include <string>

namespace toolkit {

// Empty when the window system Qt will use can be reached (or needs no
// server, as the offscreen platform); otherwise the name of the display that
// cannot be opened (":99"), or "(DISPLAY not set)".
std::string UnreachableDisplay();

}  // namespace toolkit
