// What the test support asks of Windows.
#include "tests/support/support.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include <windows.h>

namespace testsupport {

TempDir::TempDir() {
    static std::atomic<unsigned> made{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100 && path_.empty(); ++i) {
        const std::filesystem::path name =
            base / ("kordavo-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++));
        // CreateDirectoryW fails on a name already there, so a folder left by an earlier process
        // with the same id costs one try and the next number is taken. The counter is static: a
        // second TempDir goes on from where the first stopped.
        if (CreateDirectoryW(name.c_str(), nullptr)) path_ = name;
    }
    if (path_.empty()) throw std::runtime_error("no temporary folder could be made");
}

// A named file mapping of the session's own namespace.
PrivateStoreName::PrivateStoreName() : name_("Local\\kordavo-test-" + std::to_string(GetCurrentProcessId())) {
    _putenv_s("MEMSH_STORE", name_.c_str());
}

// The mapping goes with its last handle: there is no name to remove.
PrivateStoreName::~PrivateStoreName() = default;

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    if (const char* tz = std::getenv("TZ")) previous_ = tz;
    _putenv_s("TZ", zone.c_str());
    _tzset();
}

// An empty value removes the variable.
ScopedTimeZone::~ScopedTimeZone() {
    _putenv_s("TZ", previous_ ? previous_->c_str() : "");
    _tzset();
}

int RunBeside(const std::wstring& program, const std::wstring& args, unsigned long* id) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring exe = (std::filesystem::path(self).parent_path() / program).wstring();
    // CreateProcessW may write into its command line, hence a string of its own; the quotes keep a
    // path with spaces together as the first argument.
    std::wstring line = L"\"" + exe + L"\" " + args;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    // A child still running after ten seconds leaves code at -1, the same answer as for one that
    // could not be started, though id is then set.
    if (WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    if (id) *id = process.dwProcessId;
    // Both handles belong to this process; closing them does not end the child.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace testsupport
