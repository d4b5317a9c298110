/*
 * Forks and execs the processes the tests need and polls them to their end against steady-clock
 * deadlines. Start and the waiting functions share one set of pids: a pid enters it at the fork
 * and leaves once WaitExit or EndAll is done with it. InPrivateMixsys starts nothing itself; it
 * only wraps an argument list for Start or Run to execute.
 */
#include "tests/e2e/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {
namespace {

// The processes Start began that have not been waited for yet.
std::set<pid_t>& Running() {
    static std::set<pid_t> running;
    return running;
}

}  // namespace

pid_t Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& output) {
    pid_t pid = fork();
    if (pid > 0) Running().insert(pid);
    // The parent and a failed fork (-1) both leave here; what follows runs in the child alone.
    if (pid != 0) return pid;
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (!output.empty()) {
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            // Both streams share one appending file description, so neither overwrites the other
            // and a later run adds to the same file.
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp failed; _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
}

bool Ended(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT keeps the child collectable. While it still runs, the call succeeds and si_pid keeps
    // its zero; an error, as for a pid already collected, counts as ended.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            Running().erase(pid);
            // A death by signal is still a value: SIGKILL (9) gives 128 + 9 = 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (done < 0) {
            Running().erase(pid);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay a zombie.
            waitpid(pid, &status, 0);
            Running().erase(pid);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void EndAll() {
    for (const pid_t pid : Running()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Running().clear();
}

int Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    return WaitExit(Start(argv, env), std::chrono::seconds(30)).value_or(-1);
}

std::vector<std::string> InPrivateMixsys(const std::filesystem::path& mixsys, const std::filesystem::path& work,
                                         const std::vector<std::string>& argv) {
    // The second "sh" becomes $0, so MIXSYS is $1 and WORK is $2; after "shift 2" just ARGV is
    // left. Both unshare and the shell exec in place, so the pid Start returned ends up as ARGV's
    // own process and a kill reaches it.
    std::vector<std::string> all = {
        "unshare",
        "--mount",
        "--propagation",
        "private",
        "--",
        "sh",
        "-c",
        "mkdir -p /mixsys && mount --bind \"$1\" /mixsys && cd \"$2\" && shift 2 && exec \"$@\"",
        "sh",
        mixsys.string(),
        work.string()};
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

std::string PrivateMixsysUnavailable() {
    if (geteuid() != 0) return "needs root for a private mount namespace";
    if (Run({"unshare", "--mount", "true"}, {}) != 0) return "unshare --mount is refused here";
    return "";
}

}  // namespace e2e
