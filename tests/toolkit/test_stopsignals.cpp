// Stop signals reach the event loop instead of ending the process.
#include "toolkit/stopsignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>
#include <string>
#include <vector>

namespace {

// Runs the event loop until there are COUNT stops, for at most five seconds.
void AwaitStops(const std::vector<std::string>& stops, size_t count) {
    const QDeadlineTimer deadline(5000);
    while (stops.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(StopSignals, KeptUntilTheEventLoopAndReportedByName) {
    toolkit::CatchStopSignals();
    // Before anything listens, as during start-up: the process lives on.
    raise(SIGTERM);
    raise(SIGHUP);

    std::vector<std::string> stops;
    QObject owner;
    new toolkit::TStopSignals(&owner, [&](const char* name) { stops.emplace_back(name); });
    AwaitStops(stops, 1);
    EXPECT_EQ(stops, std::vector<std::string>{"SIGTERM"});  // the two ask for one stop
    QCoreApplication::processEvents();
    EXPECT_EQ(stops.size(), 1u);

    raise(SIGINT);
    AwaitStops(stops, 2);
    EXPECT_EQ(stops, (std::vector<std::string>{"SIGTERM", "SIGINT"}));
}

}  // namespace
