// A subscriber of the test's own to everything under a topic prefix: a
// persistent session (QoS 1) that reconnects by itself, so that it misses
// nothing while the broker is stopped and started again.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace publishtest {

struct TMessage {
    std::string topic, payload;
    bool retained = false;
};

class TSubscriber {
public:
    // PREFIX: the topics below it; TLS when CAFILE is not empty.
    TSubscriber(const std::string& host, int port, const std::string& prefix, const std::string& user = "",
                const std::string& password = "", const std::string& caFile = "");
    ~TSubscriber();
    TSubscriber(const TSubscriber&) = delete;
    TSubscriber& operator=(const TSubscriber&) = delete;

    std::vector<TMessage> Messages();
    // The payloads on TOPIC (below the prefix), in order of arrival.
    std::vector<std::string> On(const std::string& topic);
    // Waits until DONE holds for the messages (at most a generous bound);
    // answers whether it did.
    bool WaitFor(const std::function<bool(const std::vector<TMessage>&)>& done,
                 std::chrono::seconds bound = std::chrono::seconds(30));

private:
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void OnConnect(mosquitto*, void* self, int rc);

    std::string prefix_;
    mosquitto* client_ = nullptr;
    std::mutex mutex_;
    std::vector<TMessage> messages_;
    std::atomic<bool> subscribed_{false};
};

// Waits until DONE holds, polling (at most a generous bound).
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(30));

}  // namespace publishtest
