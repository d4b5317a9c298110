// The Windows twin of sessionend.cpp. Qt hands WM_QUERYENDSESSION on as a
// request to commit data; the window's toolkit::TStopSignals, connected
// first, reports it as a stop request, and then the orderly stop runs to its
// end and the process ends, still within the message: Windows, once the
// answer has come, may end the program at any moment. A program that has
// ended has agreed to the session's end.
#include "app/sessionend.h"

#include <QGuiApplication>

#include <cstdlib>

namespace app {

void WhenSessionEnds(std::function<int()> finish) {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return;
    // Qt calls the slots of a signal in the order they were connected.
    QObject::connect(application, &QGuiApplication::commitDataRequest, application,
                     [finish = std::move(finish)] { std::exit(finish()); });
}

}  // namespace app
