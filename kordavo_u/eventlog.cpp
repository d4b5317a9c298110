#include "kordavo_u/kordavo_u.h"

#include "toolkit/core/osservices.h"
#include "toolkit/core/wholefile.h"

namespace kordavo_u {
namespace {

std::string Padded(int value, size_t width) {
    std::string text = std::to_string(value);
    while (text.size() < width) text.insert(text.begin(), '0');
    return text;
}

}  // namespace

int32_t CHYBA_ZAPISU = 0;

void CREATELOG() {
    if (!toolkit::ReplaceWhole(LOGFILENAME, "------------------\r\n")) ++CHYBA_ZAPISU;
}

std::string CAS() {
    toolkit::TimeOfDay t = toolkit::Os().LocalTime();
    return Padded(t.Hour, 2) + ":" + Padded(t.Minute, 2) + ":" + Padded(t.Second, 2) + "." + Padded(t.Millisecond, 3) +
           " - ";
}

void LOGWRITE(std::string_view S) {
    std::string line = std::to_string(CHYBA_ZAPISU) + " - " + CAS();
    line += S;
    line += "\r\n";
    if (!toolkit::AppendWhole(LOGFILENAME, line)) ++CHYBA_ZAPISU;
}

}  // namespace kordavo_u
