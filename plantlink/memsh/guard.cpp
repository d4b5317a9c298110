#include "plantlink/memsh/guard.h"

#include <csetjmp>
#include <csignal>

namespace memsh {
namespace {

struct Frame {
    sigjmp_buf jump;
    const char* begin;
    const char* end;
};

// Initial-exec: the library is loaded with the program, and this keeps the
// two accesses per call free of a TLS lookup call.
__attribute__((tls_model("initial-exec"))) thread_local Frame* guarding = nullptr;
struct sigaction previous {};

void OnBus(int sig, siginfo_t* info, void* context) {
    Frame* frame = guarding;
    const char* at = static_cast<const char*>(info->si_addr);
    if (frame && at >= frame->begin && at < frame->end) siglongjmp(frame->jump, 1);

    // Not a store access: whatever handled SIGBUS before us.
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
    } else {
        sigaction(SIGBUS, &previous, nullptr);
        raise(sig);
    }
}

bool Install() {
    struct sigaction action {};
    action.sa_sigaction = OnBus;
    // SA_NODEFER: the jump out of the handler leaves SIGBUS unblocked, so
    // the jump buffer need not save the signal mask (no system call per call).
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &previous) == 0;
}

}  // namespace

bool Guarded(const void* base, size_t bytes, void (*fn)(void*), void* arg) {
    static const bool installed = Install();
    (void)installed;
    Frame frame;
    frame.begin = static_cast<const char*>(base);
    frame.end = frame.begin + bytes;
    if (sigsetjmp(frame.jump, 0) != 0) {
        guarding = nullptr;
        return false;
    }
    guarding = &frame;
    fn(arg);
    guarding = nullptr;
    return true;
}

}  // namespace memsh
