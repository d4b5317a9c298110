/*
 * Collects what a broker delivers below one topic prefix and lets a test's thread wait for it. The
 * callbacks run on the thread that mosquitto_loop_start creates and append to a list under a
 * mutex, while readers take a copy of that list under the same mutex. The constructor returns once
 * the broker has answered the subscription, so a publisher started afterwards finds the subscriber
 * in place. The waits poll the condition instead of blocking on a signal.
 */
#include "subscriber.h"

#include <mosquitto.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace publishtest {

namespace {
std::atomic<int> subscribers{0};
}

TSubscriber::TSubscriber(const std::string& host, int port, const std::string& prefix, const std::string& user,
                         const std::string& password, const std::string& caFile)
    : prefix_(prefix) {
    mosquitto_lib_init();
    // Process id and counter keep the ids apart: a broker drops the older of two clients that
    // connect with the same id.
    const std::string id = "test-subscriber-" + std::to_string(::getpid()) + "-" + std::to_string(++subscribers);
    client_ = mosquitto_new(id.c_str(), false, this);
    if (!user.empty()) mosquitto_username_pw_set(client_, user.c_str(), password.c_str());
    if (!caFile.empty()) mosquitto_tls_set(client_, caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    // Set before the connect, so that the first connection already finds its callbacks.
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_message_callback_set(client_, OnMessage);
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
        static_cast<TSubscriber*>(self)->subscribed_ = true;
    });
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    if (mosquitto_connect(client_, host.c_str(), port, 30) != MOSQ_ERR_SUCCESS || mosquitto_loop_start(client_) != 0)
        throw std::runtime_error("the test's subscriber cannot connect");
    // Subscribed before the test goes on.
    if (!WaitUntil([&] { return subscribed_.load(); })) throw std::runtime_error("the test's subscriber is not heard");
}

TSubscriber::~TSubscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
}

void TSubscriber::OnConnect(mosquitto* client, void* self, int rc) {
    if (rc != 0) return;
    auto* s = static_cast<TSubscriber*>(self);
    mosquitto_subscribe(client, nullptr, (s->prefix_ + "/#").c_str(), 1);
}

void TSubscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<TSubscriber*>(self);
    std::lock_guard lock(s->mutex_);
    // With prefix "m", the topic "m/consistency" is kept as "consistency": the slash goes too.
    // Topic and payload are copied because the library frees the message after the callback.
    s->messages_.push_back({std::string(m->topic).substr(s->prefix_.size() + 1),
                            std::string(static_cast<const char*>(m->payload), size_t(m->payloadlen)), m->retain});
}

std::vector<TMessage> TSubscriber::Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> TSubscriber::On(const std::string& topic) {
    std::vector<std::string> payloads;
    for (const TMessage& m : Messages())
        if (m.topic == topic) payloads.push_back(m.payload);
    return payloads;
}

bool TSubscriber::WaitFor(const std::function<bool(const std::vector<TMessage>&)>& done, std::chrono::seconds bound) {
    // DONE gets a copy, so it runs without the mutex held and OnMessage can go on adding.
    return WaitUntil([&] { return done(Messages()); }, bound);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace publishtest
