/*
 * Runs a real mosquitto process as a child of the test and steers it with signals. The constructor
 * makes the password file and the certificates before it writes the configuration that names them,
 * and starts the process last. Folder and port belong to the object, not to the process, so a
 * Start after Stop or Kill comes back at the same address with the same files. pid_ ties the
 * methods together: above 0 while there is a child to signal and reap, 0 otherwise.
 */
#include "broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr char kMosquitto[] = "/usr/sbin/mosquitto";
constexpr char kDynamicSecurity[] = "/usr/lib/x86_64-linux-gnu/mosquitto_dynamic_security.so";

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A completed connect is the whole test; the connection is closed again without a byte sent.
bool Accepts(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A CA in DIR named NAME: NAME.key and NAME.crt.
void MakeCa(const fs::path& dir, const std::string& name) {
    const std::string base = (dir / name).string();
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name + " -keyout " + base + ".key -out " +
        base + ".crt 2>/dev/null");
}

}  // namespace

uint16_t FreeLoopbackPort() {
    // Below the range the system hands out as connections' own ends: a port
    // from it, free while its server is stopped for a restart, could be
    // taken by any connection made meanwhile.
    int ephemeral = 32768;
    // Takes the first number, the lower end of the range; where the file cannot be opened, 32768
    // stays.
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeral;
    constexpr int kLowest = 10000;
    std::mt19937 pick(std::random_device{}());
    // With 32768 the picks run from 10000 to 32767. The max keeps the bounds in order where the
    // range starts below 10000: 1024 would give 10000 to 1023, and becomes 10000 to 10000.
    std::uniform_int_distribution<int> ports(kLowest, std::max(kLowest, ephemeral - 1));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = static_cast<uint16_t>(ports(pick));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(port);
        // Binding without listening shows that the port is free at this moment; the close gives it
        // back, so nothing reserves it for the caller.
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free) return port;
    }
    throw std::runtime_error("no free loopback port");
}

Broker::Broker(BrokerOptions options) : options_(options), port_(FreeLoopbackPort()) {
    if (options_.password)
        Run(std::string("mosquitto_passwd -b -c ") + (dir_ / "passwords").string() + " " + kUser + " " + kPassword);
    if (options_.tls) MakeCertificates();
    WriteConfig();
    Start();
}

// The body runs before dir_ is destroyed, so the broker has ended before its folder is removed.
Broker::~Broker() { Stop(); }

std::string Broker::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string Broker::Log() const { return ReadFile(dir_ / "mosquitto.log"); }

void Broker::MakeCertificates() {
    MakeCa(dir_.path(), "ca");
    const std::string d = dir_.path().string() + "/";
    // Clients check the host they dialled against these names; the subject alone, CN=localhost,
    // would not cover 127.0.0.1.
    WriteFile(dir_ / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    Run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + d + "server.key -out " + d +
        "server.csr 2>/dev/null");
    Run("openssl x509 -req -days 2 -in " + d + "server.csr -CA " + d + "ca.crt -CAkey " + d +
        "ca.key -CAcreateserial -extfile " + d + "server.ext -out " + d + "server.crt 2>/dev/null");
}

fs::path Broker::UnrelatedCaFile() {
    if (!fs::exists(dir_ / "unrelated.crt")) MakeCa(dir_.path(), "unrelated");
    return dir_ / "unrelated.crt";
}

void Broker::WriteConfig() {
    // Started as root, mosquitto changes to the user named here. Naming the test's own user keeps
    // the temporary folder writable for it.
    const passwd* user = ::getpwuid(::geteuid());
    std::string config = "user " + std::string(user ? user->pw_name : "root") + "\n" + "listener " +
                         std::to_string(port_) + " 127.0.0.1\n" +
                         "persistence true\n"
                         "persistence_location " +
                         dir_.path().string() + "/\n" + "log_dest file " + (dir_ / "mosquitto.log").string() +
                         "\n"
                         "log_type all\n"
                         "max_queued_messages 100000\n";
    if (options_.messageSizeLimit != 0)
        config += "message_size_limit " + std::to_string(options_.messageSizeLimit) + "\n";
    if (options_.maxPacketSize != 0) config += "max_packet_size " + std::to_string(options_.maxPacketSize) + "\n";
    if (options_.password) config += "allow_anonymous false\npassword_file " + (dir_ / "passwords").string() + "\n";
    else config += "allow_anonymous true\n";
    // By default clients may publish and receive but not subscribe; the one role adds subscribing
    // under the pattern. The pattern goes into the JSON as it is, so it must hold nothing that
    // needs escaping there.
    if (options_.subscribeOnly) {
        // Anonymous clients in a group whose one role may subscribe under the pattern.
        WriteFile(dir_ / "dynsec.json",
                  std::string(R"({"defaultACLAccess": {"publishClientSend": true, "publishClientReceive": true,)"
                              R"( "subscribe": false, "unsubscribe": true}, "clients": [],)"
                              R"( "groups": [{"groupname": "anonymous", "roles": [{"rolename": "subscriber"}]}],)"
                              R"( "roles": [{"rolename": "subscriber", "acls": [{"acltype": "subscribePattern",)"
                              R"( "topic": ")") +
                      options_.subscribeOnly + R"(", "allow": true}]}], "anonymousGroup": "anonymous"})");
        config += std::string("plugin ") + kDynamicSecurity + "\nplugin_opt_config_file " +
                  (dir_ / "dynsec.json").string() + "\n";
    }
    if (options_.tls)
        config += "cafile " + CaFile().string() + "\ncertfile " + (dir_ / "server.crt").string() + "\nkeyfile " +
                  (dir_ / "server.key").string() + "\n";
    WriteFile(dir_ / "mosquitto.conf", config);
}

void Broker::Start() {
    if (pid_ > 0) return;
    // Both strings are built before the fork: the child of a process with threads should not
    // allocate memory before its exec.
    const std::string config = (dir_ / "mosquitto.conf").string();
    const std::string output = (dir_ / "mosquitto.out").string();
    pid_ = ::fork();
    // When execl fails, the child leaves through _exit, which skips the test program's exit
    // handlers and buffered output; the parent then finds it ended in the loop below.
    if (pid_ == 0) {
        // Its warnings (run as root) go beside its log, not into the test's.
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(kMosquitto, kMosquitto, "-c", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // It may take a moment to open its persistence and its listener.
    for (int i = 0; i < 1000; ++i) {
        if (Accepts(port_)) return;
        int status = 0;
        // With WNOHANG this answers 0 while the child lives. Its pid means that it ended and is
        // now reaped, so pid_ is cleared lest Stop signal a number that may belong to another
        // process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            throw std::runtime_error("mosquitto ended at its start:\n" + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // About 10 s have passed (1000 tries, 10 ms apart). The child is ended here because a throw
    // out of the constructor skips the destructor, which would leave it running.
    Stop();
    throw std::runtime_error("mosquitto does not accept connections on port " + std::to_string(port_));
}

// Password file and certificates are made in the constructor alone, so both settings are carried
// over; switching one on here would name files that do not exist.
void Broker::Reconfigure(BrokerOptions options) {
    options.password = options_.password;
    options.tls = options_.tls;
    options_ = options;
    WriteConfig();
}

// Needs a running broker: with pid_ at 0, kill would signal the test's whole process group.
void Broker::Freeze() { ::kill(pid_, SIGSTOP); }

void Broker::Thaw() { ::kill(pid_, SIGCONT); }

void Broker::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
}

size_t Broker::Unread() const {
    // The kernel's table of TCP connections: the broker's ends have its port
    // as their local one, and the bytes they hold unread as rx_queue.
    std::istringstream table(ReadFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line);  // the header
    size_t unread = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        // Address and queues are hexadecimal pairs: local 0100007F:2AF8 is port 11000, and queues
        // 00000000:0000001A mean 26 bytes unread.
        const size_t colon = local.find(':'), queue = queues.find(':');
        if (colon == std::string::npos || queue == std::string::npos || state != "01") continue;  // established
        if (std::stoul(local.substr(colon + 1), nullptr, 16) != port_) continue;
        unread += std::stoul(queues.substr(queue + 1), nullptr, 16);
    }
    return unread;
}

// SIGTERM stays pending on a stopped process, so without the SIGCONT the wait for a frozen broker
// would not end.
void Broker::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);  // a frozen one too
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
}

}  // namespace testsupport
