#include "toolkit/stopsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace toolkit {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Read end and write end; both non-blocking, closed at exec.
int pipeEnds[2] = {-1, -1};

void OpenPipe() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) pipeEnds[0] = pipeEnds[1] = -1;
    });
}

extern "C" void OnStopSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to stop.
    [[maybe_unused]] ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

const char* SignalName(int number) {
    switch (number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

}  // namespace

void CatchStopSignals() {
    OpenPipe();
    if (pipeEnds[1] < 0) return;  // no pipe: the signals keep their default
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kStopSignals) sigaction(number, &action, nullptr);
}

TStopSignals::TStopSignals(QObject* owner, Handler onStop) : QObject(owner), onStop_(std::move(onStop)) {
    OpenPipe();
    if (pipeEnds[0] < 0) return;
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    QObject::connect(notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
}

void TStopSignals::Drain() {
    unsigned char bytes[64];
    ssize_t got = read(pipeEnds[0], bytes, sizeof bytes);
    if (got <= 0) return;
    // Several signals, or the same one again, ask for the same stop.
    while (read(pipeEnds[0], bytes + 1, sizeof bytes - 1) > 0) {}
    onStop_(SignalName(bytes[0]));
}

}  // namespace toolkit
