// The Windows twin of stopsignals.cpp: the console's control events. The
// handler runs on a thread of the system's own; it keeps the first request
// and signals an event object, which a QWinEventNotifier hands to the event
// loop.
#include "toolkit/stopsignals.h"

#include <QWinEventNotifier>

#include <atomic>
#include <mutex>

#include <windows.h>

namespace toolkit {
namespace {

// The first request not yet reported: its control event + 1, 0 for none.
std::atomic<DWORD> pending{0};
HANDLE requested = nullptr;

void OpenEvent() {
    static std::once_flag once;
    std::call_once(once, [] { requested = CreateEventW(nullptr, FALSE, FALSE, nullptr); });
}

const char* EventName(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT: return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT: return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT: return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT: return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT: return "CTRL_SHUTDOWN_EVENT";
    default: return "control event";
    }
}

BOOL WINAPI OnControlEvent(DWORD type) {
    DWORD none = 0;
    pending.compare_exchange_strong(none, type + 1);
    SetEvent(requested);
    // The console is closing, or the session ending: the process ends as
    // soon as this returns, so it waits here while the orderly stop runs on
    // the GUI thread and the process ends from there.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void CatchStopSignals() {
    OpenEvent();
    if (requested) SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

TStopSignals::TStopSignals(QObject* owner, Handler onStop) : QObject(owner), onStop_(std::move(onStop)) {
    OpenEvent();
    if (!requested) return;
    auto* notifier = new QWinEventNotifier(requested, this);
    // A request from before is still signalled: the event stays set until
    // a wait takes it.
    QObject::connect(notifier, &QWinEventNotifier::activated, this, [this] { Drain(); });
}

void TStopSignals::Drain() {
    // Several requests, or the same one again, ask for the same stop.
    const DWORD first = pending.exchange(0);
    if (first != 0) onStop_(EventName(first - 1));
}

}  // namespace toolkit
