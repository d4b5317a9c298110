#include "kordavo_u/kordavo_u.h"

#include "toolkit/core/osservices.h"
#include "toolkit/core/wholefile.h"

namespace kordavo_u {
namespace {

constexpr int kAttempts = 10;
constexpr uint32_t kAttemptWaitMs = 100;

}  // namespace

bool SaveIni(const toolkit::TIniFile& ini) {
    if (ini.UpdateFile()) return true;
    LOGWRITE("# Cannot write " + ini.FileName().string());
    return false;
}

int32_t theStatus = 0;
std::function<void(int32_t)> theStatusListener;

// The status file is replaced in one step, through a work file beside it:
// a supervisor reads the old or the new status whole, never an empty file,
// and nothing depends on the data folder.
bool WRITESTATUS(int32_t I) {
    const std::string text = "[General]\r\nStatus=" + std::to_string(I) + "\r\n";
    int count = 0;
    bool written = false;
    do {
        ++count;
        written = toolkit::ReplaceFile(STATUSFILENAME, text);
        toolkit::Os().Sleep(kAttemptWaitMs);
    } while (!written && count < kAttempts);
    theStatus = I;
    // Heard before its own line: what the listener logs (publishing's
    // goodbye at the last stage) comes before the final stage's last line.
    if (theStatusListener) theStatusListener(I);
    LOGWRITE("Write status [" + std::to_string(I) + "]              count (" + std::to_string(count) + ")");
    return written;
}

}  // namespace kordavo_u
