// The collector: a persistent session with the broker (a fixed client id,
// clean session off, QoS 1), every batch record and result it delivers
// written to the database, and the message acknowledged only once its
// transaction committed.
//
// How the acknowledgement waits: the session's network runs on its own
// thread, which hands each message to OnMessage and queues the PUBACK only
// after OnMessage returned; the queue is written on that thread's next turn.
// When the database fails, OnMessage cuts the connection (the socket shut
// down) before returning, so the PUBACK never leaves; the broker keeps the
// message in the session and delivers it again once the collector is back.
// Nothing acknowledged is uncommitted; a message can come twice (committed,
// then the connection lost before its PUBACK), which the database's keys make
// harmless.
//
// A message that fails for what it holds (it is no record this program
// reads, or the database refuses it for anything but being unavailable; a
// timeout once the same message timed out three times) would come again for
// ever and hold back every message behind it: it is kept in the table
// rejected instead, with one line, and acknowledged.
#pragma once

#include "plantdb/pgstore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace collect {

inline constexpr char kDefaultBatchFilter[] = "kordavo/+/+/batch";
inline constexpr char kDefaultResultFilter[] = "kordavo/+/+/result";
inline constexpr int kPlainPort = 1883;
inline constexpr int kTlsPort = 8883;

struct TCollectOptions {
    std::string host = "localhost";
    int port = kPlainPort;
    std::string clientId;  // empty: "kordavo-collect-<host name>"
    std::vector<std::string> filters = {kDefaultBatchFilter, kDefaultResultFilter};
    std::string username;
    std::string password;
    std::string caFile;  // set: TLS, the broker's certificate and host name checked against this CA
};

class TCollector {
public:
    // Writes into STORE; one line on LOG for each change of the links'
    // state and for each message left out. Throws std::runtime_error for a
    // CA file that cannot be used.
    TCollector(const TCollectOptions& options, plantdb::TPgStore& store, std::ostream& log);
    ~TCollector();
    TCollector(const TCollector&) = delete;
    TCollector& operator=(const TCollector&) = delete;

    // Connects in the background and keeps connecting (1 s, one more each
    // time, up to 5 s), also after what the MQTT library gives up on. When
    // the broker refuses a subscription, the collector cannot do its work:
    // REFUSED runs, on the network thread, after its line.
    void Start(std::function<void()> refused);
    // The broker refused a subscription.
    bool Refused() const { return refused_; }
    // Says goodbye to the broker and waits for the network thread.
    void Stop();

private:
    static void OnConnect(mosquitto* m, void* self, int rc);
    static void OnSubscribe(mosquitto* m, void* self, int mid, int count, const int* granted);
    static void OnDisconnect(mosquitto* m, void* self, int rc);
    static void OnMessage(mosquitto* m, void* self, const mosquitto_message* message);
    // MESSAGE stored, or kept as rejected; false when neither could be done
    // and it must come again.
    bool Take(const mosquitto_message& message);
    // MESSAGE kept as rejected with LINE; false when the database is away.
    bool Reject(const plantdb::TRejected& message, const std::string& line);
    void DatabaseLost(const plantdb::TPgError& e);
    void DatabaseThere();
    void LogConnected(bool reconnectOfOurs);
    void SumUpConnects();
    std::string ConnectedLine() const;
    void Log(const std::string& line);
    void Run();

    TCollectOptions options_;
    plantdb::TPgStore& store_;
    std::ostream& log_;
    std::mutex logMutex_;
    mosquitto* mosq_ = nullptr;
    bool brokerLost_ = false;
    bool databaseLost_ = false;
    bool cut_ = false;        // the collector cut the link itself
    bool quietLink_ = false;  // the current connection was counted, not logged
    // The reconnects after a cut of the collector's own: counted, and summed
    // up when a minute passed since the last line about them and when the
    // database is back.
    struct TConnects {
        std::chrono::steady_clock::time_point logged;
        uint64_t repeated = 0;
    } connects_;
    // The last message that timed out, by its payload's hash, and how often.
    size_t timedOut_ = 0;
    int timeouts_ = 0;
    std::function<void()> onRefused_;
    std::atomic<bool> refused_{false};
    std::atomic<bool> started_{false};
    // Topics of what is neither a batch nor a result, said once each.
    std::set<std::string> leftOut_;
    std::thread thread_;
    std::mutex stopMutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
};

// The client id when none is given: "kordavo-collect-<host name>".
std::string DefaultClientId();
// What keeps FILTER from being an MQTT topic filter (not empty, UTF-8, '+'
// and '#' each a whole level, '#' only the last); empty when it is one.
std::string FilterFault(const std::string& filter);

}  // namespace collect
