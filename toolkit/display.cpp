#include "toolkit/display.h"

#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>

namespace toolkit {
namespace {

// The X platform is Qt's default here; QT_QPA_PLATFORM may name another
// ("offscreen", "xcb:option", "wayland;xcb": the first one is tried first).
bool UsesX() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) return true;
    const std::string_view name(platform);
    return name.substr(0, name.find_first_of(":;")) == "xcb";
}

}  // namespace

std::string UnreachableDisplay() {
    if (!UsesX()) return "";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "(DISPLAY not set)";
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return failed ? display : "";
}

}  // namespace toolkit
