// Ends the operator's session for one program, from another process, as
// Windows does at a log-off: WM_QUERYENDSESSION to the program's top-level
// window TITLE, and when it agrees WM_ENDSESSION; once that returns, the
// session may end at any moment, and Windows ends what still runs. A
// program whose window goes away while answering has agreed; it is given
// as long to end as Windows gives a program to answer.
//   sessionend TITLE
// Prints each answer and the program's exit code; exit status 0 when the
// program agreed and had ended by itself, with exit code 0, by then.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The top-level window TITLE, once its program has made it (at most a minute).
HWND Find(const std::wstring& title) {
    for (int i = 0; i < 600; ++i) {
        if (HWND window = FindWindowW(nullptr, title.c_str())) return window;
        Sleep(100);
    }
    return nullptr;
}

// How long Windows waits for a program's answer before it takes the program
// to hang (its HungAppTimeout), in milliseconds.
constexpr UINT kHungApp = 5000;

bool endedByWindows = false;

// Waits for PROGRAM to end for at most WAIT milliseconds; then ends it, as
// Windows ends what still runs when the session goes.
void EndAsWindows(HANDLE program, DWORD wait) {
    if (WaitForSingleObject(program, wait) == WAIT_OBJECT_0) return;
    std::printf("still running: ended as Windows ends it\n");
    endedByWindows = true;
    TerminateProcess(program, 1);
    WaitForSingleObject(program, INFINITE);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return std::fprintf(stderr, "usage: sessionend TITLE\n"), 2;
    const HWND window = Find(argv[1]);
    if (!window) return std::fprintf(stderr, "sessionend: no window %ls\n", argv[1]), 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    const HANDLE program = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    if (!program) return std::fprintf(stderr, "sessionend: cannot open process %lu\n", pid), 1;

    DWORD_PTR agreed = 0;
    if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kHungApp, &agreed)) {
        std::printf("WM_QUERYENDSESSION: %s\n", agreed ? "TRUE" : "FALSE");
        if (!agreed) return 1;
        DWORD_PTR ignored = 0;
        const bool taken =
            SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, kHungApp, &ignored) != 0;
        std::printf("WM_ENDSESSION: %s\n", taken ? "taken" : "not taken");
        // The session may end now: what still runs is ended.
        EndAsWindows(program, 0);
    } else {
        // The window went away while answering: its program ends, or Windows
        // ends it once it has waited for an answer as long as for any.
        std::printf("WM_QUERYENDSESSION: the window went away while answering\n");
        EndAsWindows(program, kHungApp);
    }
    DWORD code = 0;
    GetExitCodeProcess(program, &code);
    std::printf("exit code %lu\n", code);
    std::fflush(stdout);
    return !endedByWindows && code == 0 ? 0 : 1;
}
