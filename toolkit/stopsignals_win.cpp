// The Windows twin of stopsignals.cpp: the console's control events, and
// the end of the operator's session. The console's handler runs on a thread
// of the system's own; it keeps the first request and signals an event
// object, which a QWinEventNotifier hands to the event loop. The session's
// end comes as WM_QUERYENDSESSION, which Qt hands on as a request to commit
// data: the answer lets the session end, and the orderly stop runs while
// Windows waits for every program's answer and then for each to take
// WM_ENDSESSION; a program that has ended by then gets none.
#include "toolkit/stopsignals.h"

#include <QGuiApplication>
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
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(application, &QGuiApplication::commitDataRequest, this,
                         [this] { onStop_("WM_QUERYENDSESSION"); });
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
