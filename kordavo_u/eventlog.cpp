#include "kordavo_u/kordavo_u.h"

#include "toolkit/core/osservices.h"
#include "toolkit/core/wholefile.h"

#include <cstdio>
#include <cstdlib>

namespace kordavo_u {
namespace {

constexpr char kHyphens[] = "------------------\r\n";
constexpr uint64_t kLastLineRoom = 128;  // for the line that says the log is full

// Bytes this run has put in the log; once the next line would pass
// theLogLimit, the log takes one last line that says so and no more.
uint64_t logSize = 0;
bool logFull = false;
// Started by a service manager: failures and warnings go to its journal too.
bool toJournal = false;

std::string Padded(int value, size_t width) {
    std::string text = std::to_string(value);
    while (text.size() < width) text.insert(text.begin(), '0');
    return text;
}

std::string Line(std::string_view message) {
    std::string line = std::to_string(CHYBA_ZAPISU) + " - " + CAS();
    line += message;
    line += "\r\n";
    return line;
}

bool ForTheJournal(std::string_view message) {
    return toJournal && (message.starts_with("# ") || message.starts_with("WARNING:"));
}

}  // namespace

int32_t CHYBA_ZAPISU = 0;
uint64_t theLogLimit = uint64_t{64} << 20;

void CreateLog() {
    // The previous run's log is kept, one generation, so that the log of a
    // run that crashed is still there after a restart.
    std::error_code ec;
    std::filesystem::rename(LOGFILENAME, LOGFILENAME + ".1", ec);
    logFull = false;
    logSize = 0;
    toJournal = std::getenv("INVOCATION_ID") || std::getenv("JOURNAL_STREAM");
    if (toolkit::CreateWhole(LOGFILENAME, kHyphens)) logSize = sizeof kHyphens - 1;
    else ++CHYBA_ZAPISU;
}

std::string CAS() {
    toolkit::TimeOfDay t = toolkit::Os().LocalTime();
    return Padded(t.Hour, 2) + ":" + Padded(t.Minute, 2) + ":" + Padded(t.Second, 2) + "." + Padded(t.Millisecond, 3) +
           " - ";
}

void LOGWRITE(std::string_view S) {
    if (ForTheJournal(S)) std::fprintf(stderr, "%.*s\n", static_cast<int>(S.size()), S.data());
    if (logFull) {
        ++CHYBA_ZAPISU;
        return;
    }
    std::string line = Line(S);
    if (logSize + line.size() + kLastLineRoom > theLogLimit) {
        ++CHYBA_ZAPISU;  // S is not written
        const std::string last = "# Event log full at " + std::to_string(theLogLimit) + " bytes: no further lines";
        if (ForTheJournal(last)) std::fprintf(stderr, "%s\n", last.c_str());
        line = Line(last);
        logFull = true;
    }
    if (toolkit::AppendWhole(LOGFILENAME, line)) logSize += line.size();
    else ++CHYBA_ZAPISU;
}

}  // namespace kordavo_u
