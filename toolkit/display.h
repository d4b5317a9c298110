// The display the window lives on: whether it can be reached, asked before
// the application object exists (Qt ends the process when it cannot open
// it), and its loss while the window stands.
#pragma once

#include <functional>
#include <string>

struct xcb_connection_t;

namespace toolkit {

// Whether the window system Qt will use can be reached, asked once at
// construction. An X server with no client left resets, and drops a
// connection being made meanwhile; so the probe's own connection stays open
// while the probe lives: keep it until the application object has made its
// connection, or the probe's leaving would now and then cost Qt its own.
class TDisplayProbe {
public:
    TDisplayProbe();
    ~TDisplayProbe();
    TDisplayProbe(const TDisplayProbe&) = delete;
    TDisplayProbe& operator=(const TDisplayProbe&) = delete;

    // Empty when it can be reached (or needs no server, as the offscreen
    // platform); otherwise the name of the display that cannot be opened
    // (":99"), or "(DISPLAY not set)".
    const std::string& Unreachable() const { return unreachable_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::string unreachable_;
};

// Qt's X platform reports a broken connection to the X server (the server
// died or restarted) with a warning, "The X11 connection broke ...", and
// ends the process with exit code 1 right after it. It does so on the GUI
// thread: from the event loop, or from Xlib's handler of a fatal I/O error.
//
// From this call on, for the rest of the process, that report runs ONLOST
// there, once, with the name of the display ($DISPLAY); the process then
// ends with the exit code ONLOST answers. Call it once, on the GUI thread.
// Every message, that report too, still reaches the handler in place before.
void WhenDisplayLost(std::function<int(const std::string& display)> onLost);

}  // namespace toolkit
