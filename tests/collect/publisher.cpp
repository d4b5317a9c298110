/*
 * Sends a list of messages over one short-lived mosquitto client and reports whether all were
 * acknowledged in time. Sending is asynchronous: the calling thread queues, the library's thread
 * sends and counts in TAcks, and the caller sleeps until the two numbers agree.
 */
#include "tests/collect/publisher.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <mosquitto.h>

namespace collecttests {

namespace {

struct TAcks {
    std::mutex mutex;
    std::condition_variable changed;
    size_t count = 0;
};

}  // namespace

bool Publish(int port, const std::vector<std::pair<std::string, std::string>>& messages) {
    mosquitto_lib_init();
    TAcks acks;
    // The client hands &acks to the callback, so acks has to outlive it; it is destroyed before
    // this function returns.
    mosquitto* m = mosquitto_new(nullptr, true, &acks);
    mosquitto_max_inflight_messages_set(m, 0);  // no limit: the client queues every message
    // At QoS 1 this runs when the broker's acknowledgement arrives, not when the message is sent.
    mosquitto_publish_callback_set(m, [](mosquitto*, void* data, int) {
        auto& a = *static_cast<TAcks*>(data);
        std::lock_guard lock(a.mutex);
        ++a.count;
        a.changed.notify_all();
    });
    bool done = mosquitto_connect(m, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS && mosquitto_loop_start(m) == 0;
    for (const auto& [topic, payload] : messages)
        done = done && mosquitto_publish(m, nullptr, topic.c_str(), int(payload.size()), payload.data(), 1, false) ==
                           MOSQ_ERR_SUCCESS;
    if (done) {
        std::unique_lock lock(acks.mutex);
        // The condition is tested before sleeping, so acknowledgements that came earlier count,
        // and an empty list succeeds at once.
        done = acks.changed.wait_for(lock, std::chrono::seconds(30), [&] { return acks.count == messages.size(); });
    }
    mosquitto_disconnect(m);
    mosquitto_loop_stop(m, false);
    mosquitto_destroy(m);
    mosquitto_lib_cleanup();
    return done;
}

}  // namespace collecttests
