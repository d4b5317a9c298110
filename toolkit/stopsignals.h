// The operating system's requests to stop: SIGTERM (a service manager, a
// shutdown), SIGINT (Ctrl+C) and SIGHUP (the terminal gone). Once caught they
// no longer end the process; each is handed to the event loop, which stops
// the program the orderly way. The handler itself only writes the signal's
// number into a pipe.
#pragma once

#include <QObject>

#include <functional>

namespace toolkit {

// Catches the stop signals from now on, for the rest of the process. Call it
// before anything else: a signal that arrives before an event loop runs is
// kept and reported by the first TStopSignals.
void CatchStopSignals();

// Reports the caught stop signals in the event loop, by name ("SIGTERM").
class TStopSignals : public QObject {
public:
    using Handler = std::function<void(const char* signalName)>;

    TStopSignals(QObject* owner, Handler onStop);

private:
    void Drain();

    Handler onStop_;
};

}  // namespace toolkit
