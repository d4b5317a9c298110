/*
 * Turns the [Publish] section into checked settings and settles, before any connection is tried,
 * whether the instrument publishes at all. A missing broker ends it silently; a broker, port or
 * password file that cannot be used goes through Off, which logs the reason and returns nothing,
 * so the caller sees publishing off in both cases. A queue length below 1 only costs a warning and
 * keeps the default.
 */
#include "publish/settings.h"

#include "kordavo_u/kordavo_u.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/paths.h"

#include <unistd.h>

#include <charconv>
#include <fstream>

namespace publish {

namespace {

constexpr char kSection[] = "Publish";

std::optional<TPublishSettings> Off(const std::string& why) {
    kordavo_u::LOGWRITE("# [Publish] " + why + ": publishing off");
    return std::nullopt;
}

}  // namespace

std::string HostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero at its end stays even when a long name
    // is cut.
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

std::optional<TPublishSettings> ReadPublishSettings(const toolkit::TIniFile& ini, const std::string& host,
                                                    const std::filesystem::path& folder) {
    const std::string broker = ini.ReadString(kSection, "Broker", "");
    if (broker.empty()) return std::nullopt;
    TPublishSettings s;
    s.caFile = ini.ReadString(kSection, "CAFile", "");
    if (!s.caFile.empty()) s.caFile = toolkit::FullPath(s.caFile.string());
    s.port = s.caFile.empty() ? 1883 : kTlsPort;
    s.host = broker;
    // The last colon splits the text: "plant:1884" gives host "plant" and port 1884, which
    // replaces the port chosen from CAFile. Everything after the colon must be a number that fits
    // 16 bits before the cast; "plant:", "plant:18x" and ":1884" are turned down.
    if (const size_t colon = broker.rfind(':'); colon != std::string::npos) {
        s.host = broker.substr(0, colon);
        const std::string port = broker.substr(colon + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535 || s.host.empty())
            return Off("Broker=" + broker + " is not host or host:port");
        s.port = uint16_t(value);
    }
    if (s.port == kTlsPort && s.caFile.empty()) return Off("Broker port 8883 needs CAFile (TLS)");
    s.clientId = ini.ReadString(kSection, "ClientId", "");
    if (s.clientId.empty()) s.clientId = host + ":" + folder.string();
    s.topicPrefix = ini.ReadString(kSection, "TopicPrefix", "");
    if (s.topicPrefix.empty()) s.topicPrefix = "kordavo/" + host + "/mixer1";
    s.username = ini.ReadString(kSection, "Username", "");
    if (const int32_t queue = ini.ReadInteger(kSection, "MemoryQueue", int32_t(s.memoryQueue)); queue >= 1)
        s.memoryQueue = size_t(queue);
    else
        kordavo_u::LOGWRITE("WARNING: [Publish] MemoryQueue " + std::to_string(queue) +
                            " is below 1, publishing uses " + std::to_string(s.memoryQueue));
    const std::string passwordFile = ini.ReadString(kSection, "PasswordFile", "");
    if (!passwordFile.empty()) {
        const std::filesystem::path file = toolkit::FullPath(passwordFile);
        std::ifstream in(file);
        if (!in || !std::getline(in, s.password)) return Off("PasswordFile " + file.string() + " cannot be read");
        // getline leaves the carriage return of a Windows line end, which would otherwise become
        // part of the password.
        if (!s.password.empty() && s.password.back() == '\r') s.password.pop_back();
    }
    return s;
}

}  // namespace publish
