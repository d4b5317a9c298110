// A Mosquitto broker of the test's own: on a free loopback port, configured
// and persisting in a temporary folder, stopped at the end of the scope.
// Stopped and started again it keeps its port and what it persisted, as a
// plant's broker restarted by its administrator.
#pragma once

#include "tests/support/support.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

struct BrokerOptions {
    // Only the user below with the password below may connect.
    bool password = false;
    // The listener speaks TLS with a certificate for 127.0.0.1 and
    // "localhost", signed by a test CA (CaFile).
    bool tls = false;
    // Set: a subscription to a filter that this pattern does not cover is
    // refused (Mosquitto's dynamic security plugin, every client anonymous).
    const char* subscribeOnly = nullptr;
    // Set: the broker's message_size_limit (it refuses a larger payload in
    // its acknowledgement) and max_packet_size (it tells clients at their
    // login that it takes no larger packet), in bytes.
    uint32_t messageSizeLimit = 0;
    uint32_t maxPacketSize = 0;
};

class Broker {
public:
    explicit Broker(BrokerOptions options = {});
    // Stop.
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Starts the broker and waits until it accepts connections; a running
    // broker stays as it is.
    void Start();
    // Ends the broker as its administrator would (SIGTERM), saving what it
    // persists, and waits for its end.
    void Stop();
    bool Running() const { return pid_ > 0; }
    // OPTIONS from its next start on (the password and TLS as they were).
    void Reconfigure(BrokerOptions options);
    // The process stopped and continued (SIGSTOP, SIGCONT): its connections
    // stay open and nothing answers on them meanwhile, as a hung broker.
    void Freeze();
    void Thaw();
    // Ends the broker at once (SIGKILL), frozen or not, as a power cut: it
    // saves nothing, and what its clients sent that it had not read is gone.
    void Kill();
    // The bytes its clients sent that it has not read yet (what waits at a
    // frozen broker).
    size_t Unread() const;

    uint16_t port() const { return port_; }
    // "127.0.0.1:<port>", as [Publish] Broker takes it.
    std::string Address() const;
    // The CA that signed the broker's certificate (TLS only).
    std::filesystem::path CaFile() const { return dir_ / "ca.crt"; }
    // A CA of its own that signed nothing the broker holds: a certificate
    // check against it fails.
    std::filesystem::path UnrelatedCaFile();
    // The broker's own log.
    std::string Log() const;

    static constexpr char kUser[] = "kordavo";
    static constexpr char kPassword[] = "mixer-secret";

private:
    void WriteConfig();
    void MakeCertificates();

    BrokerOptions options_;
    TempDir dir_;
    uint16_t port_ = 0;
    pid_t pid_ = 0;
};

// A free TCP port on 127.0.0.1, for a server the test starts next (and may
// stop and start again on it), picked at random below the ephemeral range.
uint16_t FreeLoopbackPort();

}  // namespace testsupport
