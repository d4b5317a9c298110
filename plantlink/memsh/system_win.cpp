// The Windows twin of system_posix.cpp.
#include "plantlink/memsh/system.h"

#include <windows.h>

namespace memsh {

int32_t ThisProcess() {
    static const int32_t id = static_cast<int32_t>(GetCurrentProcessId());
    return id;
}

bool ProcessGone(int32_t id) {
    if (id <= 0) return true;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    // Refused access is a process of another account, alive.
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// The system's tick count, kept in memory: about 16 ms steps.
int64_t CoarseNow() { return static_cast<int64_t>(GetTickCount64()) * 1'000'000; }

}  // namespace memsh
