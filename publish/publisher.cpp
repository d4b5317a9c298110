/*
 * Sends a status stage, consistency readings and the outbox's batches and results to an MQTT
 * broker, with one network thread owning the client. Other threads leave work in pending_ or set a
 * flag, then wake that thread if need be; Run takes it from there and moves the link from state to
 * state through Become. An outbox message goes from Unsent to inFlight_, at its acknowledgement to
 * acked_, and is then marked sent, so a message cut off by a loss is read again. mutex_ guards
 * what both sides touch: pending_, lines_, stopAsked_ and consistencyLook_.
 */
#include "publish/publisher.h"

#include "archive/recordjson.h"
#include "kordavo_u/kordavo_u.h"
#include "publish/mosquittolib.h"
#include "toolkit/core/osservices.h"
#include "toolkit/core/readable.h"

#include <mqtt_protocol.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace publish {

namespace {

// Messages of the outbox handed to the client and not yet acknowledged.
constexpr size_t kWindow = 100;
// The longest wait of the network thread: the keep-alive's resolution (the
// broker gives up after one and a half keep-alives without a packet).
constexpr auto kLongestTurn = std::chrono::milliseconds(5000);
// While stopping: how often it looks whether all is acknowledged.
constexpr auto kGoodbyeTurn = std::chrono::milliseconds(50);
// What Stop waits for the last acknowledgements.
constexpr auto kGoodbyeWait = std::chrono::seconds(2);
// The thread's own look for the next consistency: this long after that one
// is due, two ticks; one handed over up to kLookEarly before the look waits
// for it, one outside goes at once.
constexpr auto kLookLate = std::chrono::milliseconds(100);
constexpr auto kLookEarly = std::chrono::milliseconds(200);
constexpr char kOffline[] = "offline";
constexpr char kRefusedKept[] = ": kept, tried again every minute and at each reconnection";

// REASON, a reason code of MQTT 5, as a log line names it.
std::string ReasonText(int reason) {
    std::string text = Mosquitto().reason_string(reason);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

std::string WithClient(const std::string& payload, const std::string& client) {
    archive::TJsonWriter json;
    json.BeginObject().Members(payload, 0, 1).Key("client").String(client).Members(payload, 1);
    return json.EndObject().Take();
}

TPublisher::TPublisher(TPublishSettings settings, std::filesystem::path archive, TPublishTiming timing,
                       std::function<int64_t()> utcMsNow)
    : TPublisher(std::move(settings), std::move(archive), nullptr, timing, std::move(utcMsNow)) {}

TPublisher::TPublisher(TPublishSettings settings, archive::TMemoryOutbox& memory, TPublishTiming timing,
                       std::function<int64_t()> utcMsNow)
    : TPublisher(std::move(settings), {}, &memory, timing, std::move(utcMsNow)) {}

TPublisher::TPublisher(TPublishSettings settings, std::filesystem::path archive, archive::TMemoryOutbox* memory,
                       TPublishTiming timing, std::function<int64_t()> utcMsNow)
    : settings_(std::move(settings)),
      message_(std::move(
          archive::TJsonWriter().BeginObject().Key("schema").Number(1).Key("client").String(settings_.clientId))),
      statusTopic_(settings_.topicPrefix + "/status"),
      consistencyTopic_(settings_.topicPrefix + "/consistency"),
      resultTopic_(settings_.topicPrefix + "/result"),
      batchTopic_(settings_.topicPrefix + "/batch"),
      archive_(std::move(archive)),
      timing_(timing),
      utcMsNow_(std::move(utcMsNow)),
      memory_(memory),
      retry_(timing.firstRetry),
      refusals_([this](const std::string& reason, size_t count) {
          Log("# Publish: the broker's refusal (" + reason + ") repeated " + std::to_string(count) +
              " times, the last of " + lastRefused_);
      }),
      losses_([this](const std::string& why, size_t count) {
          Log("WARNING: Publish: no link to broker " + Broker() + " (" + why + ") repeated " + std::to_string(count) +
              " times" + (connected_ ? ", the link is back" : ""));
      }) {
    if (memory_) memory_->WhenQueued([this] { OutboxChanged(); });
    thread_ = std::thread([this] { Run(); });
}

TPublisher::~TPublisher() { Stop(); }

std::string TPublisher::StatusJson(int32_t stage) const {
    return Message().Key("stage").Number(stage).EndObject().Take();
}

void TPublisher::Status(int32_t stage) {
    {
        std::lock_guard lock(mutex_);
        pending_.status = stage;
    }
    socketWait_.Wake();
}

// Decides on the caller's thread which ticks yield a reading: the first with the mixer on, then
// one per consistencyEvery, and one last when the mixer has just gone off. Over the ticks off, on,
// off, off the second and third are due; the fourth is not, since mixer_ then holds false. The
// unsigned difference survives the counter's wrap: from 0xFFFFFF00 to 0x100 it is 512.
void TPublisher::Ticked(uint32_t, uint8_t, bool mixer, double plant, int32_t displayed) {
    if (hasLines_.load(std::memory_order_relaxed)) LogLines();
    const uint32_t now = toolkit::Os().TickCount();
    const bool due =
        mixer ? !consistencySent_ || now - lastConsistency_ >= uint32_t(timing_.consistencyEvery.count()) : mixer_;
    mixer_ = mixer;
    consistencySent_ = mixer && (consistencySent_ || due);
    if (!due) return;
    lastConsistency_ = now;
    const int64_t utcMs = utcMsNow_();
    bool wake;
    {
        std::lock_guard lock(mutex_);
        const Clock::time_point at = Clock::now();
        pending_.consistency = TConsistency{displayed, plant, utcMs, at};
        // No wake when the thread looks by itself within kLookEarly. With an interval of 1000 ms a
        // reading sent at 0 sets the look at 1100, so one at 1000 waits for it, while one at 850
        // or at 1100 wakes the thread.
        wake = !consistencyLook_ || at < *consistencyLook_ - kLookEarly || at >= *consistencyLook_;
    }
    if (wake) socketWait_.Wake();
}

std::string TPublisher::ConsistencyJson(const TConsistency& c) const {
    return Message()
        .Key("displayed")
        .Number(c.displayed)
        .Key("plant")
        .Number(c.plant)
        .Key("time")
        .String(archive::IsoText(archive::LocalWallTime(c.utcMs)))
        .EndObject()
        .Take();
}

// Can be called again, as the destructor does: the thread is joined once. The lines are written
// after the join because the thread queues its last ones while it ends.
void TPublisher::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopAsked_ = true;
    }
    socketWait_.Wake();
    if (thread_.joinable()) thread_.join();
    LogLines();
}

// Queues only; Ticked or Stop writes the lines on its caller's thread. Takes mutex_, so it must
// not be called with that lock held.
void TPublisher::Log(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    hasLines_.store(true, std::memory_order_relaxed);
}

void TPublisher::LogLines() {
    std::vector<std::string> lines;
    {
        // Swapped out under the lock and written after it, so the network thread does not wait for
        // the log. The flag is cleared in the same hold: a line queued later sets it again.
        std::lock_guard lock(mutex_);
        lines.swap(lines_);
        hasLines_.store(false, std::memory_order_relaxed);
    }
    for (const std::string& line : lines) kordavo_u::LOGWRITE(line);
}

std::string TPublisher::Broker() const { return settings_.host + ":" + std::to_string(settings_.port); }

// Runs inside a library call on the client. Connacked may destroy that client, so the code is only
// noted here and Run acts on it once Turn has returned.
void TPublisher::OnConnect(mosquitto*, void* self, int rc) { static_cast<TPublisher*>(self)->connack_ = rc; }

void TPublisher::Connacked(int rc) {
    if (rc == 0) return Become(link_ == Link::Leaving ? Link::Goodbye : Link::Up);
    // Either code can say that the broker knows no MQTT 5. The retry comes at once and bypasses
    // Lost, hence without a log line or a longer wait, and later connections stay with 3.1.1.
    if (v5_ && (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION || rc == CONNACK_REFUSED_PROTOCOL_VERSION)) {
        v5_ = false;  // a broker of MQTT 3.1.1 only
        Become(Link::Down);
        nextAttempt_ = Clock::now();
        return;
    }
    Lost("broker " + Broker() +
             " refused the login: " + (v5_ ? Mosquitto().reason_string(rc) : Mosquitto().connack_string(rc)),
         true);
}

// A reason of 0x80 or more is the broker's refusal (MQTT 5); its answer to
// MQTT 3.1.1 is always a taking.
void TPublisher::OnPublish(mosquitto*, void* self, int mid, int reason, const mosquitto_property*) {
    auto* p = static_cast<TPublisher*>(self);
    if (const auto it = p->inFlight_.find(mid); it != p->inFlight_.end()) {
        const TInFlight message = std::move(it->second);
        p->inFlight_.erase(it);
        // Counted down before Taken, which looks for 0 to tell that the last retried message is
        // through.
        if (message.again) --p->againInFlight_;
        if (reason >= 0x80) p->Refused(message, ReasonText(reason));
        else p->Taken(message);
    }
    if (mid == p->statusMid_) p->statusAcked_ = true;
}

namespace {

// Why FILE cannot be read; empty when it can.
std::string Unreadable(const std::filesystem::path& file) {
    const int error = toolkit::ReadError(file);
    if (error == 0) return "";
    if (error == EISDIR) return "is a folder";
    if (error == ENOENT) return "not found";
    std::string why = std::strerror(error);
    why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
    return "cannot be read: " + why;
}

int64_t Seq(int64_t seq) { return seq; }
int64_t Seq(const archive::TOutboxMessage& m) { return m.seq; }

std::string Name(archive::Topic topic, int64_t batchId, const std::string& which) {
    const std::string batch = "batch " + std::to_string(batchId);
    return topic == archive::Topic::Batch ? batch : "result " + which + " of " + batch;
}

}  // namespace

void TPublisher::Refused(const TInFlight& message, const std::string& reason) {
    refused_.insert(message.seq);
    // Only the first refusal starts the wait; later ones do not push it back, and during a round
    // of retries the time RetryRefused set stands.
    if (refused_.size() == 1 && againInFlight_ == 0) refusedRetry_ = Clock::now() + timing_.refusedMessageRetry;
    lastRefused_ = Name(message.topic, message.batchId, message.which);
    if (refusals_.Happened(reason, Clock::now()))
        Log("# Publish: the broker refused " + lastRefused_ + " (" + reason + ")" + kRefusedKept);
}

void TPublisher::Taken(const TInFlight& message) {
    acked_.push_back(message.seq);
    // The all-clear waits for the last one: with two retried, the first taken leaves
    // againInFlight_ at 1 and says nothing, the second brings it to 0 and ends the series.
    if (!message.again || !refused_.empty() || againInFlight_ != 0) return;
    refusals_.End();
    Log("INFO: Publish: the broker took what it had refused, the last " +
        Name(message.topic, message.batchId, message.which));
}

// Drops refused messages the outbox no longer holds. READ must be sorted by seq and begin after
// after_; it vouches for no more than its own span unless ALL says it reached the end. With after_
// 4, refused 5, 7 and 9 and read 5 and 8, 7 is dropped and 9 stays; with ALL, 9 goes too.
void TPublisher::ForgetGone(const std::vector<archive::TOutboxMessage>& read, bool all) {
    const auto end = all || read.empty() ? refused_.end() : refused_.upper_bound(read.back().seq);
    for (auto it = refused_.upper_bound(after_); it != end;) {
        const bool there = std::binary_search(read.begin(), read.end(), *it,
                                              [](const auto& a, const auto& b) { return Seq(a) < Seq(b); });
        it = there ? std::next(it) : refused_.erase(it);
    }
}

void TPublisher::RetryRefused() {
    // Waits until nothing is in flight or unmarked: moving after_ back would otherwise read those
    // messages again and send them twice.
    if (refused_.empty() || !inFlight_.empty() || !acked_.empty() || Clock::now() < refusedRetry_) return;
    refusedRetry_ = Clock::now() + timing_.refusedMessageRetry;
    // With 12 and 15 refused and after_ at 20, reading starts again after 11; what was taken in
    // between is marked sent by now.
    after_ = std::min(after_, *refused_.begin() - 1);
    outboxChanged_ = true;
}

// The one place that changes link_, with the upkeep each state needs. Down and Ended give up the
// client; LoggingIn, and Leaving or Goodbye when a stop begins, set a deadline; Up, and Goodbye
// reached from Leaving, go on to the steps after the switch that follow a login.
void TPublisher::Become(Link next) {
    const Link was = std::exchange(link_, next);
    connected_ = next == Link::Up || next == Link::Goodbye;
    switch (next) {
    case Link::Down:
    case Link::Ended:
        if (client_) {
            Mosquitto().destroy(client_);
            client_ = nullptr;
        }
        {
            std::lock_guard lock(mutex_);
            consistencyLook_.reset();  // no look without a link: the tick wakes it
        }
        // What was not acknowledged goes again, in order, from the outbox.
        for (const auto& [mid, message] : inFlight_)
            if (message.again) refused_.insert(message.seq);
        // The ids in it belong to the destroyed client; a new one numbers its messages afresh.
        inFlight_.clear();
        againInFlight_ = 0;
        after_ = 0;
        return;
    case Link::LoggingIn: connackBy_ = Clock::now() + timing_.answerWithin; return;
    case Link::Leaving:
    case Link::Goodbye:
        if (was == Link::LoggingIn || was == Link::Up) {
            goodbyeBy_ = Clock::now() + kGoodbyeWait;
            outboxChanged_ = true;  // what the stop itself put in the memory outbox
        }
        if (was != Link::Leaving) return;
        break;
    case Link::Up: break;
    }
    // Logged in.
    retry_ = timing_.firstRetry;
    outboxChanged_ = true;  // what waits goes again, from the first unsent
    refusalSaid_ = false;
    refusedRetry_ = Clock::now() + timing_.refusedMessageRetry;  // the reconnection sends them
    // Back after a loss that repeats its series: the series' summary says it.
    if (std::exchange(lostSinceUp_, false) && !losses_.Repeating()) {
        CountDropped();
        Log("INFO: Publish: the link to broker " + Broker() + " is back" +
            (dropped_ != 0 ? "; " + std::to_string(std::exchange(dropped_, 0)) + " message(s) were lost meanwhile"
                           : ""));
    }
    // The status the broker holds is this run's again.
    std::lock_guard lock(mutex_);
    // A stage handed over meanwhile is newer and wins; 0 is taken as none sent yet. Needed because
    // the will may have replaced the kept status with offline.
    if (!pending_.status && status_ != 0) pending_.status = status_;
}

// Destroys the client, so callers must not touch client_ afterwards. A refusal (login,
// certificate, CA file) is tried again at the fixed refusedRetry; other losses double the wait up
// to lastRetry: with 2 s first and 10 s last it runs 2, 4, 8, 10, 10.
void TPublisher::Lost(const std::string& why, bool refused) {
    Become(Link::Down);
    if (refused) {
        if (!std::exchange(refusalSaid_, true)) Log("# Publish: " + why);
        lostSinceUp_ = true;
        nextAttempt_ = Clock::now() + timing_.refusedRetry;
        return;
    }
    if (!std::exchange(lostSinceUp_, true) && losses_.Happened(why, Clock::now()))
        Log("WARNING: Publish: no link to broker " + Broker() + " (" + why + "); trying again");
    nextAttempt_ = Clock::now() + retry_;
    retry_ = std::min(retry_ * 2, timing_.lastRetry);
}

// Returns false once Lost has run, true with the login still open: connect only brings the
// connection and the request, the answer comes through OnConnect. Protocol, will, login and TLS
// are set before connect because they take part in it.
bool TPublisher::Connect() {
    // The settings were checked: only memory can fail it.
    client_ = Mosquitto().create(settings_.clientId.c_str(), true, this);
    if (!client_) {
        Lost("out of memory", false);
        return false;
    }
    Mosquitto().int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, v5_ ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    // Left with the broker, which publishes it retained in place of the status if the link breaks
    // without a disconnect. The length, 7, leaves out the terminating zero.
    Mosquitto().will_set(client_, statusTopic_.c_str(), int(sizeof kOffline - 1), kOffline, 1, true);
    if (!settings_.username.empty())
        Mosquitto().username_pw_set(client_, settings_.username.c_str(),
                                    settings_.password.empty() ? nullptr : settings_.password.c_str());
    if (!settings_.caFile.empty()) {
        if (const std::string why = Unreadable(settings_.caFile); !why.empty()) {
            Lost("CAFile " + settings_.caFile.string() + " " + why, true);
            return false;
        }
        const int rc = Mosquitto().tls_set(client_, settings_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            Lost("CAFile " + settings_.caFile.string() + ": " + Mosquitto().strerror(rc), true);
            return false;
        }
    }
    Mosquitto().connect_callback_set(client_, OnConnect);
    Mosquitto().publish_v5_callback_set(client_, OnPublish);
    const int rc =
        Mosquitto().connect(client_, settings_.host.c_str(), settings_.port, int(timing_.answerWithin.count()));
    if (rc == MOSQ_ERR_TLS) {
        Lost(CertificateFailed(), true);
        return false;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        Lost(rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : Mosquitto().strerror(rc), false);
        return false;
    }
    Become(Link::LoggingIn);
    return true;
}

std::string TPublisher::CertificateFailed() const {
    return "the certificate of broker " + Broker() + " failed the check against CAFile " + settings_.caFile.string();
}

std::string TPublisher::NoAnswer() const {
    return "no answer in " + std::to_string(timing_.answerWithin.count()) + " s";
}

// On failure the client is already gone through Lost: the caller has to stop sending.
bool TPublisher::Publish(const std::string& topic, const std::string& payload, int qos, bool retain, int* mid) {
    const int rc = Mosquitto().publish(client_, mid, topic.c_str(), int(payload.size()), payload.data(), qos, retain);
    if (rc == MOSQ_ERR_SUCCESS) return true;
    Lost(Mosquitto().strerror(rc), false);
    return false;
}

void TPublisher::SendPending() {
    TPending pending;
    {
        // Taken under the lock, published outside it: a failed Publish ends in Become, which takes
        // mutex_ itself.
        std::lock_guard lock(mutex_);
        pending = std::exchange(pending_, {});
        // The look promised is kept by this one, whatever it found.
        if (pending.consistency) consistencyLook_ = pending.consistency->at + timing_.consistencyEvery + kLookLate;
        else if (consistencyLook_ && Clock::now() >= *consistencyLook_) consistencyLook_.reset();
    }
    if (pending.status) {
        status_ = *pending.status;
        statusAcked_ = false;
        if (!Publish(statusTopic_, StatusJson(status_), 1, true, &statusMid_)) return;
    }
    // Quality 0: a reading that gets lost is not repeated, the next one replaces it, and the
    // broker keeps the latest for new subscribers.
    if (pending.consistency) Publish(consistencyTopic_, ConsistencyJson(*pending.consistency), 0, true, nullptr);
}

archive::TOutbox* TPublisher::Outbox() {
    if (memory_) return memory_;
    return store_.get();
}

void TPublisher::OutboxChanged() {
    // Set before the look is checked, so that the thread finds it at its next turn even when
    // nobody wakes it.
    outboxChanged_.store(true);
    {
        std::lock_guard lock(mutex_);
        if (consistencyLook_) return;  // the look, about a second away, finds them
    }
    socketWait_.Wake();
}

void TPublisher::SendOutbox() {
    // Must precede the exchange below, which would clear the flag with nothing read. The exchange
    // in turn precedes the read, so a message queued meanwhile sets the flag anew.
    if (inFlight_.size() >= kWindow) return;
    if (!outboxChanged_.exchange(false) && Clock::now() < nextOutbox_) return;
    nextOutbox_ = Clock::now() + timing_.outboxEvery;
    try {
        if (!store_ && !memory_) {
            std::error_code ec;
            if (!std::filesystem::exists(archive_, ec)) return;  // the archive's writer makes it
            store_ = archive::TStore::OpenForWriting(archive_, nullptr, false);
            store_->MarkWithoutWaiting();  // the writer's saves wait for the disk
        }
        const int room = int(kWindow - inFlight_.size());
        const std::vector<archive::TOutboxMessage> messages = Outbox()->Unsent(after_, room);
        ForgetGone(messages, int(messages.size()) < room);
        for (const archive::TOutboxMessage& m : messages) {
            const std::string& topic = m.topic == archive::Topic::Batch ? batchTopic_ : resultTopic_;
            int mid = 0;
            if (m.payload.empty()) {
                acked_.push_back(m.seq);  // a record retention removed before it was sent
                continue;
            }
            // The last field is true for a message refused before; it leaves refused_ while it is
            // in flight and returns there on another refusal or a loss.
            TInFlight message{m.seq, m.topic, m.batchId, m.which, refused_.erase(m.seq) != 0};
            const std::string payload = WithClient(m.payload, settings_.clientId);
            const int rc =
                Mosquitto().publish(client_, &mid, topic.c_str(), int(payload.size()), payload.data(), 1, false);
            after_ = m.seq;
            // Larger than the broker said at the login it takes: its refusal, told beforehand.
            if (rc == MOSQ_ERR_OVERSIZE_PACKET) {
                Refused(message, "larger than its maximum packet size");
                continue;
            }
            if (rc != MOSQ_ERR_SUCCESS) {
                // Not in inFlight_ yet, so Become would not put it back.
                if (message.again) refused_.insert(message.seq);
                Lost(Mosquitto().strerror(rc), false);
                return;
            }
            againInFlight_ += message.again;
            // Entered after publish and still in time: the acknowledgement is read only in Turn,
            // on this same thread.
            inFlight_.emplace(mid, std::move(message));
        }
        if (int(messages.size()) == room) nextOutbox_ = Clock::now();  // more wait
        outboxFailureSaid_ = false;
    } catch (const archive::TArchiveError& e) {
        store_.reset();
        if (!std::exchange(outboxFailureSaid_, true)) Log(std::string("# Publish: outbox: ") + e.what());
    }
}

void TPublisher::MarkAcknowledged() {
    if (acked_.empty() || !Outbox()) return;
    try {
        // acked_ is cleared only after MarkSent returned; on an error it is kept and marked once
        // the store is open again.
        Outbox()->MarkSent(acked_);
        acknowledged_ += acked_.size();
        acked_.clear();
    } catch (const archive::TArchiveError& e) {
        store_.reset();
        if (!std::exchange(outboxFailureSaid_, true)) Log(std::string("# Publish: outbox: ") + e.what());
    }
}

// The wait until DUE, at most a turn; never ending before DUE.
std::chrono::milliseconds TPublisher::Until(Clock::time_point due) {
    // Rounded up, as 0.4 ms cut to 0 would make the loop spin until DUE. So 0.4 ms becomes 1 ms, a
    // time already past 0, and seven seconds 5000 ms.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    return std::clamp(wait, std::chrono::milliseconds(0), kLongestTurn);
}

// Reads consistencyLook_ without the lock, as only the network thread writes it. A full window
// ends the looking, for then acknowledgements must be read before more can go.
bool TPublisher::Looking() const { return link_ == Link::Up && consistencyLook_ && inFlight_.size() < kWindow; }

TPublisher::Clock::time_point TPublisher::Due() const {
    const Clock::time_point now = Clock::now();
    switch (link_) {
    case Link::LoggingIn: return std::min(now + kLongestTurn, connackBy_);
    case Link::Leaving: return std::min(now + kGoodbyeTurn, connackBy_);
    case Link::Goodbye: return consistencyLook_ ? std::min(now + kGoodbyeTurn, *consistencyLook_) : now + kGoodbyeTurn;
    case Link::Up:
        // The outbox's pace, and the keep-alive, wait for the look.
        if (Looking()) return nextOutbox_ <= now ? now : *consistencyLook_;
        if (consistencyLook_) return std::min(now + kLongestTurn, *consistencyLook_);
        return std::min(now + kLongestTurn, inFlight_.size() < kWindow ? nextOutbox_ : Clock::time_point::max());
    case Link::Down:
    case Link::Ended: break;
    }
    return now;
}

// One turn of the client: waits for its socket, for work handed over or
// until DUE, then reads, writes and keeps the link alive. While the look
// is promised, what the broker sent (its acknowledgements, the keep-alive's
// answer) waits for it: the thread wakes once a second.
int TPublisher::Turn(Clock::time_point due) {
    const int socket = Mosquitto().socket(client_);
    const bool write = Mosquitto().want_write(client_);
    const bool later = Looking() && !write;
    // With -1 only a wake or the time ends the wait; the second, empty wait then picks up what has
    // arrived meanwhile. Not done with output pending, which needs the socket.
    toolkit::TSocketWait::TReady ready = socketWait_.Wait(later ? -1 : socket, write, Until(due));
    if (later) ready = socketWait_.Wait(socket, false, std::chrono::milliseconds(0));
    int rc = MOSQ_ERR_SUCCESS;
    if (ready.readable) rc = Mosquitto().loop_read(client_, 1);
    if (rc == MOSQ_ERR_SUCCESS && ready.writable) rc = Mosquitto().loop_write(client_, 1);
    // Runs in every turn without an error: it sends the keep-alive's pings and reports a broker
    // gone silent.
    if (rc == MOSQ_ERR_SUCCESS) rc = Mosquitto().loop_misc(client_);
    return rc;
}

// Done when all that was sent is acknowledged or the deadline has passed. A status still pending
// rules out the first. Only a memory outbox has to be empty: messages in the archive stay there
// for a later run.
bool TPublisher::GoodbyeDone() {
    {
        std::lock_guard lock(mutex_);
        if (pending_.status) return Clock::now() >= goodbyeBy_;
    }
    const bool idle = inFlight_.empty() && statusAcked_ && (!memory_ || memory_->Waiting() == 0);
    return idle || Clock::now() >= goodbyeBy_;
}

void TPublisher::CountDropped() {
    if (!memory_) return;
    const size_t dropped = memory_->TakeDropped();
    if (dropped == 0) return;
    // Logged at the first drop only; dropped_ stays above 0 until the line that the link is back
    // reports and clears it.
    if (dropped_ == 0)
        Log("# Publish: more than " + std::to_string(settings_.memoryQueue) + " message(s) wait for broker " +
            Broker() + " (MemoryQueue): the oldest are dropped");
    dropped_ += dropped;
}

bool TPublisher::StopAsked() {
    std::lock_guard lock(mutex_);
    return stopAsked_;
}

// Each pass waits out a lost link, turns a stop request into the matching state, sends what is
// due, runs one Turn and then judges its result.
void TPublisher::Run() {
    while (true) {
        if (link_ == Link::Down && !StopAsked()) socketWait_.Wait(-1, false, Until(nextAttempt_));
        if (StopAsked()) {
            if (link_ == Link::Down) Become(Link::Ended);
            else if (link_ == Link::LoggingIn) Become(Link::Leaving);
            else if (link_ == Link::Up) Become(Link::Goodbye);
        }
        CountDropped();
        if (link_ == Link::Ended) break;
        if (link_ == Link::Down) {
            if (Clock::now() >= nextAttempt_) Connect();
            continue;
        }
        losses_.Look(Clock::now(), connected_);
        const bool stopping = link_ == Link::Leaving || link_ == Link::Goodbye;
        if (connected_) {
            SendPending();
            if (link_ == Link::Up) RetryRefused();
            // What is kept in memory goes while the goodbye waits.
            if (link_ == Link::Up || (link_ == Link::Goodbye && memory_)) SendOutbox();
        }
        // A failed send has destroyed the client Turn would use.
        if (link_ == Link::Down) continue;
        const int rc = Turn(Due());
        MarkAcknowledged();
        if (const std::optional<int> connack = std::exchange(connack_, std::nullopt)) {
            Connacked(*connack);
            if (link_ == Link::Down) continue;
        }
        const bool loggingIn = link_ == Link::LoggingIn || link_ == Link::Leaving;
        if (rc == MOSQ_ERR_TLS) Lost(CertificateFailed(), true);
        else if (rc == MOSQ_ERR_KEEPALIVE || (rc == MOSQ_ERR_SUCCESS && loggingIn && Clock::now() >= connackBy_))
            Lost(NoAnswer(), false);
        else if (rc != MOSQ_ERR_SUCCESS)
            Lost(rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(errno)) : Mosquitto().strerror(rc), false);
        if (stopping && (link_ != Link::Goodbye || GoodbyeDone())) {
            losses_.End();  // while the link it may tell of stands
            if (link_ == Link::Goodbye) {
                // An orderly disconnect makes the broker discard the will, so the last stage stays
                // as the kept status; the loop call gives the packet its chance to leave.
                Mosquitto().disconnect(client_);
                Mosquitto().loop(client_, int(kGoodbyeTurn.count()), 1);
            }
            Become(Link::Ended);
            break;
        }
    }
    // The last acknowledgements may have come in the final loop call.
    MarkAcknowledged();
    store_.reset();
    losses_.End();
    refusals_.End();
    if (!memory_) return;
    CountDropped();
    if (dropped_ != 0) Log("# Publish: " + std::to_string(dropped_) + " message(s) were lost beyond MemoryQueue");
    if (const size_t waiting = memory_->Waiting(); waiting != 0)
        Log("# Publish: " + std::to_string(waiting) + " message(s) not sent at stop");
}

}  // namespace publish
