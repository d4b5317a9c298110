/*
 * Turns the [Publish] section into settings that are checked before a connection is tried. The
 * reading goes from top to bottom and stops at the first value that cannot be used: the string
 * checks return a reason, empty for a good value, and Off logs it and gives the empty result.
 * OpenMosquitto comes ahead of the string checks, since they call the library. Defaults are filled
 * in before their checks, so a default made from the host or folder name is held to the same
 * rules.
 */
#include "publish/settings.h"

#include "kordavo_u/kordavo_u.h"
#include "publish/mosquittolib.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>

namespace publish {

namespace {

constexpr char kSection[] = "Publish";

std::optional<TPublishSettings> Off(const std::string& why) {
    kordavo_u::LOGWRITE("# [Publish] " + why + ": publishing off");
    return std::nullopt;
}

// MQTT's bound on a string of the protocol (client id, topic, user name).
constexpr size_t kLongestString = 65535;
// The longest topic below the prefix.
constexpr size_t kLongestTopic = sizeof "/consistency" - 1;

// Why TEXT, the value of NAME, is no string MQTT carries; empty when it is.
std::string NoMqttString(const char* name, const std::string& text, size_t room = kLongestString) {
    // The length is checked first, which also keeps the cast to int below in range: room is at
    // most 65535.
    if (text.size() > room)
        return std::string(name) + " is " + std::to_string(text.size()) + " bytes long, MQTT takes at most " +
               std::to_string(room);
    if (text.find('\0') != std::string::npos) return std::string(name) + " holds a NUL character";
    if (Mosquitto().validate_utf8(text.data(), int(text.size())) != MOSQ_ERR_SUCCESS)
        return std::string(name) + " is not UTF-8 text";
    return "";
}

// Why PREFIX cannot stand before the topics published; empty when it can.
std::string NoTopicPrefix(const std::string& prefix) {
    // "/consistency" is 12 bytes without its terminator, so the prefix may take 65535 - 12 =
    // 65523.
    if (std::string why = NoMqttString("TopicPrefix", prefix, kLongestString - kLongestTopic); !why.empty()) return why;
    const std::string setting = "TopicPrefix " + prefix;
    if (prefix.find_first_of("+#") != std::string::npos)
        return setting + " holds + or #, which MQTT keeps for subscriptions";
    // front() and back() need a prefix that is not empty; the caller puts the default in first.
    if (prefix.front() == '$') return setting + " begins with $, which marks the broker's own topics";
    // An empty level comes from a slash at either end or from two in a row, as in "plant//mixer".
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != std::string::npos)
        return setting + " has an empty level";
    return "";
}

// A password file others than its owner may read is still used: said once.
void WarnIfReadableByOthers(const std::filesystem::path& file) {
    struct stat st {};
    // 077 covers the bits of the group and of others: 0640 leaves 040 and warns, 0600 leaves 0.
    if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    kordavo_u::LOGWRITE("WARNING: [Publish] PasswordFile " + file.string() +
                        " can be read by others than its owner (mode " + mode +
                        "); it is used all the same: give it mode 0600");
}

}  // namespace

std::string HostName() {
    char name[256] = {};
    // One byte less than the array is offered, so the last stays zero and ends a name that was cut
    // short.
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

std::optional<TPublishSettings> ReadPublishSettings(const toolkit::TIniFile& ini, const std::string& host,
                                                    const std::filesystem::path& folder) {
    const std::string broker = ini.ReadString(kSection, "Broker", "");
    // No broker means publishing is not wanted: no log line, and the library is not opened.
    if (broker.empty()) return std::nullopt;
    if (std::string why = OpenMosquitto(); !why.empty()) return Off(why);
    TPublishSettings s;
    s.caFile = ini.ReadString(kSection, "CAFile", "");
    if (!s.caFile.empty()) s.caFile = toolkit::FullPath(s.caFile.string());
    // The default port follows CAFile, which is why CAFile is read before the broker is split; a
    // port in Broker replaces it.
    s.port = s.caFile.empty() ? 1883 : kTlsPort;
    s.host = broker;
    if (const size_t colon = broker.rfind(':'); colon != std::string::npos) {
        s.host = broker.substr(0, colon);
        const std::string port = broker.substr(colon + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The number must reach the end of the text: "18x" stops at the x, and an empty port gives
        // an error. 0 and 65536 do parse and are refused by the next check.
        if (ec != std::errc() || end != port.data() + port.size() || s.host.empty())
            return Off("Broker=" + broker + " is not host or host:port");
        if (value == 0 || value > 65535) return Off("Broker port " + port + " is not between 1 and 65535");
        s.port = uint16_t(value);
    }
    if (s.port == kTlsPort && s.caFile.empty()) return Off("Broker port 8883 needs CAFile (TLS)");
    s.clientId = ini.ReadString(kSection, "ClientId", "");
    // The folder keeps two instruments on one computer apart: a broker drops a client when another
    // logs in with the same id.
    if (s.clientId.empty()) s.clientId = host + ":" + folder.string();
    if (std::string why = NoMqttString("ClientId", s.clientId); !why.empty()) return Off(why);
    s.topicPrefix = ini.ReadString(kSection, "TopicPrefix", "");
    if (s.topicPrefix.empty()) s.topicPrefix = "kordavo/" + host + "/mixer1";
    if (std::string why = NoTopicPrefix(s.topicPrefix); !why.empty()) return Off(why);
    s.username = ini.ReadString(kSection, "Username", "");
    if (std::string why = NoMqttString("Username", s.username); !why.empty()) return Off(why);
    std::string why;
    const size_t queue = s.memoryQueue;
    s.memoryQueue = size_t(ini.ReadPositiveInteger(kSection, "MemoryQueue", int32_t(queue), why));
    // A bad MemoryQueue only warns, unlike the other settings, which switch publishing off.
    if (!why.empty()) kordavo_u::LOGWRITE("WARNING: " + why + ", publishing uses " + std::to_string(queue));
    const std::string passwordFile = ini.ReadString(kSection, "PasswordFile", "");
    if (!passwordFile.empty()) {
        const std::filesystem::path file = toolkit::FullPath(passwordFile);
        std::ifstream in(file);
        // Only the first line counts. A file without any content fails here, while a blank first
        // line gives an empty password.
        if (!in || !std::getline(in, s.password)) return Off("PasswordFile " + file.string() + " cannot be read");
        // getline leaves the carriage return of a file with Windows line ends, which would become
        // part of the password.
        if (!s.password.empty() && s.password.back() == '\r') s.password.pop_back();
        // Only the length is checked, since MQTT carries the password as bytes and not as text.
        // The message names the file, not its content.
        if (s.password.size() > kLongestString)
            return Off("PasswordFile " + file.string() + ": its password is longer than MQTT takes (" +
                       std::to_string(kLongestString) + " bytes)");
        WarnIfReadableByOthers(file);
    }
    return s;
}

}  // namespace publish
