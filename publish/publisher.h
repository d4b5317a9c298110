// Publishes the instrument to the plant's MQTT broker on a thread of its
// own: the life-cycle status (retained; the broker's last will "offline"),
// the consistency (retained, QoS 0) and, from the archive's outbox in order,
// each result and finished batch record (QoS 1), marked sent only when the
// broker took it (MQTT 5); one it refuses stays, what follows goes on, and
// it goes again at a slow pace and at each reconnection. A lost link is
// tried again with a growing wait; what waits in the outbox goes out once
// it is back, also after a restart. Failures that repeat are summed up.
// With the archive switched off, the outbox is kept in memory, up to
// MemoryQueue messages, and ends with the instrument.
// Nothing here waits on the network on the tick's path.
#pragma once

#include "archive/jsonwriter.h"
#include "archive/memoryoutbox.h"
#include "archive/store.h"
#include "monitor/batchevents.h"
#include "publish/repeats.h"
#include "publish/settings.h"
#include "toolkit/core/socketwait.h"
#include "toolkit/core/wallclock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;
struct mqtt5__property;

namespace publish {

class TPublisher final : public monitor::TBatchEvents {
public:
    // ARCHIVE: the archive's file whose outbox is sent, once its writer made
    // it. UTCMSNOW: the wall clock of the consistency's time.
    TPublisher(TPublishSettings settings, std::filesystem::path archive, TPublishTiming timing = {},
               std::function<int64_t()> utcMsNow = toolkit::UtcMsNow);
    // With the archive off: MEMORY's messages are sent, each as it is
    // queued. MEMORY outlives the publisher, and nothing is put in it once
    // the publisher is gone.
    TPublisher(TPublishSettings settings, archive::TMemoryOutbox& memory, TPublishTiming timing = {},
               std::function<int64_t()> utcMsNow = toolkit::UtcMsNow);
    // Stops unless stopped: the last status, the goodbye, the thread ended.
    ~TPublisher() override;
    TPublisher(const TPublisher&) = delete;
    TPublisher& operator=(const TPublisher&) = delete;

    // The life-cycle stage, as written to the status file.
    void Status(int32_t stage);

    void BatchStarted(const monitor::TBatchStart&) override {}
    // The consistency, at most once every TPublishTiming::consistencyEvery
    // while the mixer runs, and once when it stops; the link's log lines.
    void Ticked(uint32_t ms, uint8_t code, bool mixer, double plant, int32_t displayed) override;
    void ChartStepped(uint32_t, int32_t, bool) override {}
    void ResultTaken(int, const std::string&, int32_t, uint32_t, bool) override {}
    void ResultDelivered(int, const std::string&) override {}

    // Sends the last status, waits a moment for what the broker has not yet
    // acknowledged, says goodbye (no last will) and logs the link's lines.
    void Stop();

    // The archive saved: new messages may wait in its outbox. From any thread.
    // They go at once, or, while the thread looks for the next consistency
    // of its own accord (a batch runs), with that look.
    void OutboxChanged();

    // Messages of the outbox the broker acknowledged (tests, measurements).
    uint64_t Acknowledged() const { return acknowledged_.load(); }
    bool Connected() const { return connected_.load(); }

private:
    using Clock = std::chrono::steady_clock;
    TPublisher(TPublishSettings settings, std::filesystem::path archive, archive::TMemoryOutbox* memory,
               TPublishTiming timing, std::function<int64_t()> utcMsNow);
    // A consistency as the tick took it; its JSON is made on the thread.
    struct TConsistency {
        int32_t displayed;
        double plant;
        int64_t utcMs;
        Clock::time_point at;
    };
    struct TPending {
        std::optional<int32_t> status;
        std::optional<TConsistency> consistency;
    };
    // A message of the outbox handed to the client.
    struct TInFlight {
        int64_t seq;
        archive::Topic topic;
        int64_t batchId;
        std::string which;
        bool again;  // the broker refused it before
    };

    // The link to the broker, as the thread steers it (Become).
    enum class Link {
        Down,       // no client: the next attempt at nextAttempt_
        LoggingIn,  // the login sent, the broker's answer due by connackBy_
        Up,         // logged in: the messages go
        Leaving,    // the stop came while logging in: the answer has one turn more
        Goodbye,    // stopping, logged in: what the broker has not acknowledged has until goodbyeBy_
        Ended,      // the thread is done
    };

    void Run();
    bool StopAsked();
    // The one change of the link's state, with what entering NEXT does:
    // Down and Ended let the client go, what was in flight waits again;
    // Up (and Goodbye from Leaving) is logged in; Leaving and Goodbye
    // start the goodbye's wait.
    void Become(Link next);
    bool Connect();
    void Lost(const std::string& why, bool refused);
    void Connacked(int rc);
    void SendPending();
    // The memory outbox, or the archive's once opened.
    archive::TOutbox* Outbox();
    void SendOutbox();
    // What the broker refused goes again: once its pace is due, with nothing
    // else in flight, the outbox is read again from the first refused.
    void RetryRefused();
    // Forgets the refused ones the outbox no longer holds (sent, dropped):
    // those after the last seq handed over up to the last of READ, or all
    // after it when READ is ALL the outbox holds after it.
    void ForgetGone(const std::vector<archive::TOutboxMessage>& read, bool all);
    void Refused(const TInFlight& message, const std::string& reason);
    void Taken(const TInFlight& message);
    void MarkAcknowledged();
    static std::chrono::milliseconds Until(Clock::time_point due);
    // The look for the next consistency is promised and the outbox's window
    // has room: nothing else needs the thread before the look.
    bool Looking() const;
    // When the next turn ends at the latest.
    Clock::time_point Due() const;
    int Turn(Clock::time_point due);
    // Nothing is left to wait for, or the goodbye's wait is over.
    bool GoodbyeDone();
    void CountDropped();
    std::string Broker() const;
    std::string CertificateFailed() const;
    std::string NoAnswer() const;
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain, int* mid);
    // A message of schema 1 from this client, its object open.
    archive::TJsonWriter Message() const { return message_; }
    std::string StatusJson(int32_t stage) const;
    std::string ConsistencyJson(const TConsistency& c) const;
    void Log(std::string line);
    void LogLines();

    // Called by libmosquitto, within Run.
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property*);

    const TPublishSettings settings_;
    // Made once for the run: what every message of this client begins with,
    // and the topics.
    const archive::TJsonWriter message_;
    const std::string statusTopic_;
    const std::string consistencyTopic_;
    const std::string resultTopic_;
    const std::string batchTopic_;
    const std::filesystem::path archive_;
    const TPublishTiming timing_;
    std::function<int64_t()> utcMsNow_;
    // The outbox without an archive: filled by the keeper on the tick's
    // path, sent from by the thread.
    archive::TMemoryOutbox* const memory_;

    // The tick's side.
    bool mixer_ = false;
    uint32_t lastConsistency_ = 0;
    bool consistencySent_ = false;

    // Owned by the thread.
    Link link_ = Link::Down;
    mosquitto* client_ = nullptr;  // with a link that is not Down or Ended
    bool v5_ = true;               // MQTT 5, until the broker refuses it
    std::optional<int> connack_;   // the broker's answer to the login, handed from its callback
    bool lostSinceUp_ = false;     // the loss was said: the next login says the link is back
    bool refusalSaid_ = false;     // a refused login or certificate was said, until a login is taken
    std::chrono::milliseconds retry_;
    Clock::time_point nextAttempt_{};
    Clock::time_point nextOutbox_{};
    std::unique_ptr<archive::TStore> store_;
    int64_t after_ = 0;                  // the outbox's last seq handed to the client
    Clock::time_point connackBy_{};      // the broker's answer to the login is due
    Clock::time_point goodbyeBy_{};      // the goodbye's wait ends
    std::map<int, TInFlight> inFlight_;  // by mid
    std::vector<int64_t> acked_;         // seqs acknowledged, not yet marked sent
    std::set<int64_t> refused_;          // seqs the broker refused, not handed again since
    size_t againInFlight_ = 0;           // of inFlight_, the ones refused before
    Clock::time_point refusedRetry_{};
    std::string lastRefused_;         // the name of the last message refused
    TRepeats refusals_;               // keyed by the broker's reason
    TRepeats losses_;                 // the link's, keyed by their cause
    bool outboxFailureSaid_ = false;  // until the outbox is read again
    size_t dropped_ = 0;              // by the memory outbox, not yet counted in the log
    int32_t status_ = 0;
    int statusMid_ = 0;
    bool statusAcked_ = true;  // the broker acknowledged the last status

    std::mutex mutex_;
    toolkit::TSocketWait socketWait_;  // the network thread's wait, cut short by the others
    TPending pending_;
    // When the thread looks for the next consistency of its own accord: the
    // tick hands over one due shortly before it without waking the thread,
    // so that a second of a batch costs the tick no system call. Empty: the
    // tick wakes it. Until the look, the saves of the archive and what the
    // broker sends wait for it too.
    std::optional<Clock::time_point> consistencyLook_;
    bool stopAsked_ = false;
    std::vector<std::string> lines_;
    std::atomic<bool> hasLines_{false};
    std::atomic<bool> connected_{false};  // the link is Up or Goodbye
    std::atomic<bool> outboxChanged_{true};
    std::atomic<uint64_t> acknowledged_{0};
    std::thread thread_;
};

// PAYLOAD (a JSON object that begins with its "schema") with "client":
// CLIENT after its schema.
std::string WithClient(const std::string& payload, const std::string& client);

}  // namespace publish
