// Helpers shared by the test programs.
#pragma once

#include "toolkit/core/keystate.h"
#include "toolkit/core/osservices.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes DIR the working directory for the scope.
class WorkingDir {
public:
    explicit WorkingDir(const std::filesystem::path& dir);
    ~WorkingDir();

private:
    std::filesystem::path previous_;
};

// A variable store of its own for this test program (MEMSH_STORE), removed
// at the end of the scope.
class PrivateStoreName {
public:
    PrivateStoreName();
    ~PrivateStoreName();
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// The C library's time zone (TZ) set to ZONE for the scope. POSIX and the
// C library of Windows both read "XXX-2YYY": two hours east of UTC, three in
// summer time.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// Operating-system services a test drives: the tick counter and the clock
// stand still unless set, sleeping only advances the tick counter and runs
// the test's hook.
class FakeOs : public toolkit::OsServices {
public:
    uint32_t tick = 0;
    toolkit::TimeOfDay time{};
    std::filesystem::path executable = "/opt/kordavo/kordavo";
    std::vector<uint32_t> sleeps;
    std::function<void(size_t sleepIndex)> onSleep;

    uint32_t TickCount() override { return tick; }
    toolkit::TimeOfDay LocalTime() override { return time; }
    void Sleep(uint32_t ms) override;
    std::filesystem::path ExecutablePath() override { return executable; }
    char decimalSeparator = '.';
    char DecimalSeparator() override { return decimalSeparator; }
};

// The log lines of the ten plant variables resolved in a store that defines
// them in the simulator's order.
extern const std::vector<std::string> kIdentLines;

// Keys a test holds down.
class FakeKeys : public toolkit::KeyState {
public:
    std::set<int> down;
    bool KeyDown(int virtualKey) const override { return down.count(virtualKey) != 0; }
};

#ifdef _WIN32
// Runs PROGRAM, a file beside this test program, with the command-line
// arguments ARGS (quoted as they need); its exit code, or -1 when it could
// not be run or did not end within ten seconds. *ID gets its process id.
int RunBeside(const std::wstring& program, const std::wstring& args, unsigned long* id = nullptr);
#else
// Runs BODY in a forked child and answers its result (0 to 255), or -1 when
// the child did not exit by itself. For what must not touch the test process:
// dropped privileges, resource limits.
int InChild(const std::function<int()>& body);

// Drops root's privileges to the user "nobody" (a no-op for anyone else);
// false when that failed. Only in a child (InChild).
bool BecomeNobody();

// Limits the size of files this process writes to BYTES; a write beyond
// fails with EFBIG instead of raising SIGXFSZ, as on a full disk. Only in a
// child (InChild).
void LimitFileSize(uint64_t bytes);
#endif

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& text);
// The file's lines without their CR LF ends.
std::vector<std::string> ReadLines(const std::filesystem::path& file);
// The event log's messages: each line without its count and time stamp
// ("N - hh:mm:ss.zzz - "); a line without them (the hyphen line) as it is.
std::vector<std::string> LogMessages(const std::filesystem::path& log);

}  // namespace testsupport
