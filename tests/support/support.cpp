/*
 * Holds scoped resources, a fake clock and file readers for the tests. The scoped classes take
 * their resource in the constructor and give it back in the destructor, while the process helpers
 * pair InChild with changes that cannot be undone in the test itself.
 */
#include "tests/support/support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kordavo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Errors are dropped, since a destructor must not throw.
    std::filesystem::remove_all(path_, ec);
}

WorkingDir::WorkingDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkingDir::~WorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

// The process id keeps test programs running at the same time apart.
PrivateStoreName::PrivateStoreName() : name_("/kordavo-test-" + std::to_string(getpid())) {
    setenv("MEMSH_STORE", name_.c_str(), 1);
}

PrivateStoreName::~PrivateStoreName() { shm_unlink(name_.c_str()); }

const std::vector<std::string> kIdentLines = {
    "Ident GI_Mixer1_on - 1",          "Ident G_Mixer1_Consistency_Display - 2",
    "Ident W_Consistency_Degree - 3",  "Ident G_Mixer1_Recipe_Code - 4",
    "Ident G_Mixer1_Order_Code - 5",   "Ident G_Mixer1_Batch_State - 6",
    "Ident G_Mixer1_Batch_Volume - 7", "Ident W_Consistency_T1 - 8",
    "Ident W_Consistency_T2 - 9",      "Ident W_Consistency_T3 - 10",
};

void FakeOs::Sleep(uint32_t ms) {
    sleeps.push_back(ms);
    tick += ms;
    // Called after the sleep is recorded and the tick advanced, so the first sleep gives the hook
    // 1.
    if (onSleep) onSleep(sleeps.size());
}

int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    // Only the low byte survives an exit, so 256 would read as 0. _exit skips the parent's exit
    // handlers copied by the fork.
    if (child == 0) _exit(body() & 0xFF);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // A signal may interrupt the wait; only other errors give up.
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BecomeNobody() {
    if (geteuid() != 0) return true;
    const passwd* nobody = getpwnam("nobody");
    // Groups go first and the user last: after setuid the process may no longer change its groups.
    return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

void LimitFileSize(uint64_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers the soft limit only; the hard limit stays as read.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(file));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> LogMessages(const std::filesystem::path& log) {
    // Takes "12 - 07:04:09.045 - Start" down to "Start".
    static const std::regex stamp(R"(^\d+ - \d\d:\d\d:\d\d\.\d\d\d - )");
    std::vector<std::string> messages;
    for (const std::string& line : ReadLines(log)) {
        std::smatch match;
        messages.push_back(std::regex_search(line, match, stamp) ? match.suffix().str() : line);
    }
    return messages;
}

}  // namespace testsupport
