// [Publish] of the main configuration: where the instrument publishes its
// values, results and batch records, and as whom.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace toolkit {
class TIniFile;
}

namespace publish {

struct TPublishSettings {
    std::string host;
    uint16_t port = 1883;
    std::string clientId;
    std::string topicPrefix;
    std::string username;
    std::string password;          // read from PasswordFile; never logged
    std::filesystem::path caFile;  // set: TLS, the broker's certificate and host name checked
    // With the archive off: the results and records kept in memory for the
    // broker; the oldest beyond are dropped.
    size_t memoryQueue = 1000;
};

// The waits of the link (tests shorten them).
struct TPublishTiming {
    std::chrono::milliseconds firstRetry{1000};  // doubled after each failed attempt
    std::chrono::milliseconds lastRetry{60000};
    std::chrono::milliseconds refusedRetry{300000};  // after a refused login or certificate
    // A message the broker refused goes again this long after, and at each
    // reconnection.
    std::chrono::milliseconds refusedMessageRetry{60000};
    // The broker's answer to the login, and to the keep-alive's ping, comes
    // within this; it is the keep-alive too (libmosquitto takes 5 or more).
    std::chrono::seconds answerWithin{30};
    std::chrono::milliseconds consistencyEvery{1000};
    // Looks in the outbox at the latest this long after its last look; a
    // save of the archive (OutboxChanged) or a message kept in memory has it
    // look at once, or while a batch runs at the next consistency's.
    std::chrono::milliseconds outboxEvery{30'000};
};

inline constexpr uint16_t kTlsPort = 8883;

// The settings, or nothing when Broker is missing or empty (publishing
// off) or a setting cannot be used (logged as one line: publishing off).
// HOST (this computer's name) and FOLDER (the working folder) make the
// defaults: ClientId "HOST:FOLDER", TopicPrefix "kordavo/HOST/mixer1".
std::optional<TPublishSettings> ReadPublishSettings(const toolkit::TIniFile& ini, const std::string& host,
                                                    const std::filesystem::path& folder);

// This computer's name.
std::string HostName();

}  // namespace publish
