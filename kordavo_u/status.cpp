#include "kordavo_u/kordavo_u.h"

#include "toolkit/core/osservices.h"

namespace kordavo_u {
namespace {

constexpr int kAttempts = 10;
constexpr uint32_t kAttemptWaitMs = 100;

}  // namespace

bool SAVEINI(const toolkit::TIniFile& ini) {
    if (ini.UpdateFile()) return true;
    LOGWRITE("# Cannot write " + ini.FileName().string());
    return false;
}

bool WRITESTATUS(int32_t I) {
    toolkit::TIniFile work(WORKNAME);
    work.WriteInteger("General", "Status", I);
    SAVEINI(work);

    namespace fs = std::filesystem;
    int count = 0;
    bool copied = false;
    do {
        ++count;
        std::error_code ec;
        copied = fs::copy_file(WORKNAME, STATUSFILENAME, fs::copy_options::overwrite_existing, ec) && !ec;
        toolkit::Os().Sleep(kAttemptWaitMs);
    } while (!copied && count < kAttempts);

    std::error_code ec;
    if (fs::exists(WORKNAME, ec)) fs::remove(WORKNAME, ec);
    LOGWRITE("Write status [" + std::to_string(I) + "]              count (" + std::to_string(count) + ")");
    return copied;
}

}  // namespace kordavo_u
