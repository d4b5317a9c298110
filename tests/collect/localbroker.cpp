/*
 * Runs a mosquitto process for a test and publishes to a broker as a client. The constructor
 * writes the configuration, starts the process and returns only once a TCP connection to the port
 * succeeds, so a test can connect straight away. Publish needs just a port: it lets the library's
 * network thread send, and blocks until the acknowledgements counted by a callback match the
 * number of messages.
 */
#include "tests/collect/localbroker.h"

#include "tests/e2e/process.h"
#include "tests/support/postgres.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace collecttests {

namespace {

// Probes by connecting and closing at once. A refused connection is the normal answer while the
// broker is still starting.
bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Shared by two threads: the library's network thread counts, the publishing thread waits. Both
// touch count only under the mutex.
struct TAcks {
    std::mutex mutex;
    std::condition_variable changed;
    size_t count = 0;
};

}  // namespace

TLocalBroker::TLocalBroker() : port_(testsupport::FreePort()) {
    // The file must be there before the process starts. A max_queued_messages of 0 lifts
    // mosquitto's limit, so messages for a subscriber that is away are not dropped for their
    // number.
    testsupport::WriteFile(dir_ / "mosquitto.conf", "listener " + std::to_string(port_) +
                                                        " 127.0.0.1\nallow_anonymous true\n"
                                                        "max_queued_messages 0\nlog_dest stderr\n");
    pid_ = e2e::Start({"/usr/sbin/mosquitto", "-c", (dir_ / "mosquitto.conf").string()}, {}, dir_ / "mosquitto.log");
    // Up to 500 probes 10 ms apart, about 5 s, before the broker's log goes into the exception.
    for (int i = 0; i < 500 && !Listening(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Listening(port_))
        throw std::runtime_error("mosquitto did not start: " + testsupport::ReadFile(dir_ / "mosquitto.log"));
}

TLocalBroker::~TLocalBroker() {
    kill(pid_, SIGTERM);
    // Waits for the exit before the members are destroyed, so the broker is done with its files
    // when dir_ goes.
    e2e::WaitExit(pid_, std::chrono::seconds(10));
}

bool Publish(int port, const std::vector<std::pair<std::string, std::string>>& messages) {
    mosquitto_lib_init();
    TAcks acks;
    mosquitto* m = mosquitto_new(nullptr, true, &acks);
    mosquitto_max_inflight_messages_set(m, 0);  // no limit: the client queues every message
    mosquitto_publish_callback_set(m, [](mosquitto*, void* data, int) {
        auto& a = *static_cast<TAcks*>(data);
        std::lock_guard lock(a.mutex);
        ++a.count;
        a.changed.notify_all();
    });
    bool done = mosquitto_connect(m, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS && mosquitto_loop_start(m) == 0;
    // After the first failure the remaining messages are not sent, and the wait below is skipped.
    for (const auto& [topic, payload] : messages)
        done = done && mosquitto_publish(m, nullptr, topic.c_str(), int(payload.size()), payload.data(), 1, false) ==
                           MOSQ_ERR_SUCCESS;
    if (done) {
        std::unique_lock lock(acks.mutex);
        done = acks.changed.wait_for(lock, std::chrono::seconds(30), [&] { return acks.count == messages.size(); });
    }
    // The disconnect has to come first: without force, loop_stop waits for the network thread,
    // which ends only after a disconnect.
    mosquitto_disconnect(m);
    mosquitto_loop_stop(m, false);
    mosquitto_destroy(m);
    mosquitto_lib_cleanup();
    return done;
}

}  // namespace collecttests
