// What the test support asks of a POSIX system.
#include "tests/support/support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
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
    // mkdtemp writes the characters it chose over the X's in place, so pattern must be a writable
    // string and path_ is taken from it only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

PrivateStoreName::PrivateStoreName() : name_("/kordavo-test-" + std::to_string(getpid())) {
    setenv("MEMSH_STORE", name_.c_str(), 1);
}

PrivateStoreName::~PrivateStoreName() { shm_unlink(name_.c_str()); }

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    if (const char* tz = std::getenv("TZ")) previous_ = tz;
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (previous_) setenv("TZ", previous_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    // _exit runs none of the exit handlers or static destructors the child copied from its parent.
    // A body answering -1 arrives as 255, which keeps it apart from InChild's own -1.
    if (child == 0) _exit(body() & 0xFF);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BecomeNobody() {
    if (geteuid() != 0) return true;
    const passwd* nobody = getpwnam("nobody");
    // Groups and gid go while the process is still root: after setuid it may no longer change
    // them.
    return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

void LimitFileSize(uint64_t bytes) {
    // With the signal ignored, a write past the limit fails with EFBIG; by default it would end
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace testsupport
