// Starting the real executables for end-to-end tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

// Starts ARGV with these extra environment variables; stdout and stderr go
// to OUTPUT (a file) when it is given.
pid_t Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& output = {});

// The exit code, or nothing if the process had not ended in time (it is then
// killed).
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout);

// Whether PID has ended; it is left for WaitExit to collect.
bool Ended(pid_t pid);

// Whether CONDITION came true within TIMEOUT, asked every 20 ms.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Ends every process that Start began and no WaitExit saw end: a test that
// failed half-way leaves nothing of its own running.
void EndAll();

// Runs ARGV to its end; its exit code, or -1.
int Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);

// ARGV run as root in a private mount namespace in which MIXSYS is mounted
// on /mixsys and the working directory is WORK: the instrument then finds its
// configuration file in MIXSYS without touching the machine's own.
std::vector<std::string> InPrivateMixsys(const std::filesystem::path& mixsys, const std::filesystem::path& work,
                                         const std::vector<std::string>& argv);

// Why InPrivateMixsys cannot work on this machine, or empty.
std::string PrivateMixsysUnavailable();

}  // namespace e2e

// Skips the test where a private /mixsys cannot be had, except in CI
// (CI set), where that fails it: the end-to-end tests must not go quiet there.
#define E2E_NEEDS_PRIVATE_MIXSYS()                                             \
    do {                                                                       \
        if (std::string why = e2e::PrivateMixsysUnavailable(); !why.empty()) { \
            if (std::getenv("CI")) FAIL() << why;                              \
            GTEST_SKIP() << why;                                               \
        }                                                                      \
    } while (0)
