#include "tools/collect/collector.h"

#include "tools/collect/message.h"
#include "tools/collect/readable.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include <mosquitto.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace collect {

namespace {

constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;
constexpr auto kRetryAfterGivingUp = std::chrono::seconds(5);
constexpr auto kSummaryEvery = std::chrono::minutes(1);
constexpr int kTimeoutsToReject = 3;
// The lowest SUBACK code that refuses (MQTT 3.1.1's 0x80, MQTT 5's reason
// codes from 0x80 on).
constexpr int kSubscriptionRefused = 0x80;

std::string MosquittoError(int rc) {
    if (rc == MOSQ_ERR_TLS) return "the TLS handshake failed (the broker's certificate or host name against --cafile)";
    return rc == MOSQ_ERR_ERRNO ? std::system_category().message(errno) : mosquitto_strerror(rc);
}

// The addresses HOST resolves to, as a connection tries them, each with
// PORT ("[::1]:1883, 127.0.0.1:1883"); why there are none otherwise.
std::string AddressesOf(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0)
        return host + " resolves to no address: " + gai_strerror(rc);
    std::string list;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST] = {};
        getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
        const std::string address = a->ai_family == AF_INET6 ? "[" + std::string(text) + "]" : text;
        list += (list.empty() ? "tried " : ", ") + address + ":" + std::to_string(port);
    }
    freeaddrinfo(found);
    return list;
}

}  // namespace

// The broker keeps a persistent session under the client id, so the id must be the same on each
// run; two collectors with one id would push each other off the broker.
std::string DefaultClientId() {
    char host[256] = {};
    // One byte less than the buffer, so a long host name that is cut still ends in a zero.
    gethostname(host, sizeof host - 1);
    return std::string("kordavo-collect-") + host;
}

std::string FilterFault(const std::string& filter) {
    if (filter.empty()) return "a filter has at least one character";
    if (mosquitto_validate_utf8(filter.data(), int(filter.size())) != MOSQ_ERR_SUCCESS) return "not UTF-8";
    if (mosquitto_sub_topic_check(filter.c_str()) != MOSQ_ERR_SUCCESS)
        return "'+' and '#' stand alone in their level, '#' only as the last";
    return "";
}

TCollector::TCollector(const TCollectOptions& options, plantdb::TPgStore& store, std::ostream& log)
    : options_(options), store_(store), log_(log) {
    if (options_.clientId.empty()) options_.clientId = DefaultClientId();
    mosquitto_lib_init();
    mosq_ = mosquitto_new(options_.clientId.c_str(), /*clean_session=*/false, this);
    if (!mosq_) throw std::runtime_error("cannot make an MQTT client");
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_subscribe_callback_set(mosq_, OnSubscribe);
    mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
    mosquitto_message_callback_set(mosq_, OnMessage);
    // The library never resets its count of attempts: a steady step keeps
    // the wait after a later cut short.
    mosquitto_reconnect_delay_set(mosq_, 1, 5, false);
    if (!options_.caFile.empty()) {
        if (const std::string why = WhyUnreadable(options_.caFile); !why.empty())
            throw std::runtime_error("cannot read the CA file " + options_.caFile + ": " + why);
        const int rc = mosquitto_tls_set(mosq_, options_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            throw std::runtime_error("cannot use the CA file " + options_.caFile + ": " + MosquittoError(rc));
    }
    if (!options_.username.empty())
        mosquitto_username_pw_set(mosq_, options_.username.c_str(),
                                  options_.password.empty() ? nullptr : options_.password.c_str());
}

TCollector::~TCollector() {
    // The network thread uses mosq_ until it is joined.
    Stop();
    mosquitto_destroy(mosq_);
    mosquitto_lib_cleanup();
}

void TCollector::Start(std::function<void()> refused) {
    onRefused_ = std::move(refused);
    mosquitto_threaded_set(mosq_, true);
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    started_ = true;
}

void TCollector::Stop() {
    if (!started_.exchange(false)) return;
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    mosquitto_disconnect(mosq_);
    thread_.join();
    SumUpConnects();
}

// The network thread. The library's loop connects again after a lost link,
// but gives up for good on what it takes for lasting: a certificate that
// fails the check, a host name that does not resolve. A plant's broker gets
// those mended, so the loop is started again, slowly, until the collector
// is stopped. The first connection tries each address the broker's name
// resolves to in turn (the library's connection in the background takes
// only the first, ::1 for "localhost" where the broker may listen on IPv4
// alone); only when none answers is the broker missing.
void TCollector::Run() {
    if (const int rc = mosquitto_connect(mosq_, options_.host.c_str(), options_.port, kKeepAliveSeconds);
        rc != MOSQ_ERR_SUCCESS) {
        const std::string why = MosquittoError(rc);
        brokerLost_ = true;  // the loop keeps trying
        Log("no broker at " + options_.host + ":" + std::to_string(options_.port) + " yet (" +
            AddressesOf(options_.host, options_.port) + "): " + why);
    }
    {
        // A stop while it connected: its disconnect may have come first.
        std::lock_guard lock(stopMutex_);
        if (stopping_) return;
    }
    for (;;) {
        const int rc = mosquitto_loop_forever(mosq_, -1, 1);
        std::unique_lock lock(stopMutex_);
        if (stopping_) return;
        if (!brokerLost_) Log("lost the broker: " + MosquittoError(rc));
        brokerLost_ = true;
        if (stopped_.wait_for(lock, kRetryAfterGivingUp, [this] { return stopping_; })) return;
        lock.unlock();
        mosquitto_reconnect_async(mosq_);  // a failure: the loop tries again itself
    }
}

void TCollector::OnConnect(mosquitto* m, void* self, int rc) {
    auto& c = *static_cast<TCollector*>(self);
    if (rc != 0) {
        if (!c.brokerLost_) c.Log(std::string("the broker refused the connection: ") + mosquitto_connack_string(rc));
        c.brokerLost_ = true;
        return;
    }
    std::vector<char*> filters;
    for (std::string& filter : c.options_.filters) filters.push_back(filter.data());
    mosquitto_subscribe_multiple(m, nullptr, int(filters.size()), filters.data(), kQos, 0, nullptr);
    c.LogConnected(c.cut_ && !c.brokerLost_);
    c.cut_ = false;
    c.brokerLost_ = false;
}

void TCollector::OnSubscribe(mosquitto*, void* self, int, int count, const int* granted) {
    auto& c = *static_cast<TCollector*>(self);
    for (int i = 0; i < count; ++i) {
        if (granted[i] >= kSubscriptionRefused) {
            c.Log("the broker refused the subscription to " + c.options_.filters[size_t(i)] + " (code " +
                  std::to_string(granted[i]) + "); the collector ends");
            c.refused_ = true;
        } else if (granted[i] != kQos && !c.quietLink_) {
            c.Log("the broker granted QoS " + std::to_string(granted[i]) + " only");
        }
    }
    if (c.refused_) {
        c.onRefused_();
        return;
    }
    if (c.quietLink_) return;
    std::string filters;
    for (const std::string& filter : c.options_.filters) filters += " " + filter;
    c.Log("subscribed to" + filters);
}

void TCollector::OnDisconnect(mosquitto*, void* self, int rc) {
    auto& c = *static_cast<TCollector*>(self);
    if (rc == 0 || c.brokerLost_ || c.cut_) return;
    c.brokerLost_ = true;
    c.Log("lost the broker: " + MosquittoError(rc));
}

void TCollector::OnMessage(mosquitto* m, void* self, const mosquitto_message* message) {
    auto& c = *static_cast<TCollector*>(self);
    if (c.Take(*message)) return;
    // Not committed: end the connection before the PUBACK can leave.
    c.cut_ = true;
    shutdown(mosquitto_socket(m), SHUT_RDWR);
}

bool TCollector::Take(const mosquitto_message& message) {
    const std::string topic = message.topic;
    const std::string_view payload(static_cast<const char*>(message.payload), size_t(message.payloadlen));
    // A filter wider than the defaults also brings the instruments' status
    // and consistency: not this program's, and no fault of theirs.
    const std::string_view kind = std::string_view(topic).substr(topic.rfind('/') + 1);
    if (kind != "batch" && kind != "result") {
        if (leftOut_.insert(topic).second)
            Log("left out the messages on " + topic + ": neither batches nor results (said once)");
        return true;
    }
    TMessage parsed;
    try {
        parsed = ParseMessage(topic, payload);
    } catch (const TBadPayload& e) {
        return Reject({e.client, topic, e.what(), std::string(payload)}, "left out a message on " + topic);
    }
    try {
        Save(store_, parsed);
        DatabaseThere();
        return true;
    } catch (const THeldByAnother& e) {
        DatabaseThere();
        return Reject({Client(parsed), topic, e.what(), std::string(payload)}, "left out a message on " + topic);
    } catch (const plantdb::TPgError& e) {
        if (e.Unavailable()) {
            DatabaseLost(e);
            return false;
        }
        std::string reason = e.what();
        if (e.TimedOut()) {
            const size_t key = std::hash<std::string_view>{}(payload);
            timeouts_ = key == timedOut_ ? timeouts_ + 1 : 1;
            timedOut_ = key;
            if (timeouts_ < kTimeoutsToReject) {
                Log("the database timed out on a message on " + topic + " (" + std::to_string(timeouts_) + " of " +
                    std::to_string(kTimeoutsToReject) + " tries): " + reason);
                return false;
            }
            reason += " (" + std::to_string(kTimeoutsToReject) + " tries)";
        }
        return Reject({Client(parsed), topic, reason, std::string(payload)},
                      "the database refused a message on " + topic);
    }
}

bool TCollector::Reject(const plantdb::TRejected& message, const std::string& line) {
    try {
        const int64_t id = store_.Reject(message);
        Log(line + ": " + message.reason + "; kept as rejected row " + std::to_string(id));
        DatabaseThere();
        return true;
    } catch (const plantdb::TPgError& e) {
        DatabaseLost(e);
        return false;
    }
}

void TCollector::DatabaseLost(const plantdb::TPgError& e) {
    if (databaseLost_) return;
    Log(std::string("lost the database: ") + e.what());
    databaseLost_ = true;
    connects_.logged = std::chrono::steady_clock::now();
}

void TCollector::DatabaseThere() {
    if (!databaseLost_) return;
    SumUpConnects();
    Log("the database is back");
    databaseLost_ = false;
}

// A connection after a cut of the collector's own is counted; any other is
// logged, so that the log shows the broker back.
void TCollector::LogConnected(bool reconnectOfOurs) {
    quietLink_ = reconnectOfOurs;
    if (reconnectOfOurs) {
        ++connects_.repeated;
        if (std::chrono::steady_clock::now() - connects_.logged >= kSummaryEvery) SumUpConnects();
        return;
    }
    SumUpConnects();
    Log(ConnectedLine());
}

std::string TCollector::ConnectedLine() const {
    return "connected to " + options_.host + ":" + std::to_string(options_.port) + " as " + options_.clientId;
}

void TCollector::SumUpConnects() {
    if (connects_.repeated != 0) Log(ConnectedLine() + " repeated " + std::to_string(connects_.repeated) + " times");
    connects_.repeated = 0;
    connects_.logged = std::chrono::steady_clock::now();
}

void TCollector::Log(const std::string& line) {
    std::lock_guard lock(logMutex_);
    log_ << "kordavo-collect: " << line << std::endl;
}

}  // namespace collect
