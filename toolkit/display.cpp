#include "toolkit/display.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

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

// How both of the X platform's reports of a broken connection begin.
constexpr char kConnectionBroke[] = "The X11 connection broke";

struct LossWatch {
    std::function<int(const std::string&)> onLost;
    std::string display;
    std::thread::id guiThread;
    std::atomic<QtMessageHandler> previous = nullptr;
    bool reported = false;  // touched on the GUI thread only
};

// Never destroyed: messages come to the very end of the process, the exit
// that follows the report included.
LossWatch& Watch() {
    static LossWatch* watch = new LossWatch;
    return *watch;
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LossWatch& watch = Watch();
    if (const QtMessageHandler previous = watch.previous.load()) previous(type, context, message);
    if (!message.startsWith(QLatin1String(kConnectionBroke))) return;
    // Another thread could meet the GUI thread in the middle of its work.
    if (std::this_thread::get_id() != watch.guiThread || watch.reported) return;
    watch.reported = true;
    std::exit(watch.onLost(watch.display));
}

}  // namespace

TDisplayProbe::TDisplayProbe() {
    if (!UsesX()) return;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        unreachable_ = "(DISPLAY not set)";
        return;
    }
    connection_ = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection_) != 0) unreachable_ = display;
}

TDisplayProbe::~TDisplayProbe() {
    if (connection_) xcb_disconnect(connection_);
}

void WhenDisplayLost(std::function<int(const std::string& display)> onLost) {
    static std::once_flag once;
    std::call_once(once, [&] {
        LossWatch& watch = Watch();
        const char* display = std::getenv("DISPLAY");
        watch.display = display ? display : "";
        watch.onLost = std::move(onLost);
        watch.guiThread = std::this_thread::get_id();
        // Another thread's message between the install and this store goes unshown.
        watch.previous = qInstallMessageHandler(OnMessage);
    });
}

}  // namespace toolkit
