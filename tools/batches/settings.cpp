/*
 * Finds out how the plant, mixer and instrument are named and when the shifts start.
 * ReadBatchesSettings reads the configuration anew at each call and puts the host's name in for an
 * empty plant, but hands on the shifts as text. ShiftsOf parses them, so a malformed setting fails
 * there and not while a report's heading is read.
 */
#include "tools/batches/settings.h"

#include "toolkit/core/inifile.h"
#include "toolkit/core/paths.h"
#include "tools/batches/when.h"

#include <unistd.h>

#include <algorithm>

namespace batches {

namespace {

constexpr char kConfigName[] = "\\mixsys\\consist\\kordavo.ini";
constexpr char kSection[] = "Batches";

std::string HostName() {
    // The array is zeroed and gethostname gets one byte less, so even a name cut short ends in a
    // null.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

}  // namespace

std::optional<std::vector<int>> ParseShifts(std::string_view text) {
    std::vector<int> shifts;
    // The bound is <=, so the piece after a last comma is checked too: "06:00," gives "06:00" and
    // then "".
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find(',', at), text.size());
        const auto minutes = MinutesOfDay(text.substr(at, end - at));
        if (!minutes || std::count(shifts.begin(), shifts.end(), *minutes)) return std::nullopt;
        shifts.push_back(*minutes);
        at = end + 1;
    }
    std::sort(shifts.begin(), shifts.end());
    return shifts;
}

TBatchesSettings ReadBatchesSettings(const std::filesystem::path& root, const std::filesystem::path& folder) {
    const toolkit::TIniFile ini(toolkit::FullPath(kConfigName, root));
    TBatchesSettings s;
    s.plant = ini.ReadString(kSection, "Plant", "");
    if (s.plant.empty()) s.plant = HostName();
    s.mixer = ini.ReadString(kSection, "Mixer", "");
    s.instrument = ini.ReadString(kSection, "Instrument", "");
    if (s.instrument.empty()) s.instrument = ini.ReadString("Publish", "ClientId", "");
    if (s.instrument.empty()) s.instrument = HostName() + ":" + folder.string();
    s.shifts = ini.ReadString(kSection, "Shifts", "");
    return s;
}

std::vector<int> ShiftsOf(const Args& args) {
    // A given --shifts wins and the configuration is not read at all; the default applies to an
    // empty setting, not to an empty option.
    const auto option = args.Value(kShiftsOption.name);
    if (!option) {
        const std::string setting = ReadBatchesSettings(args.root, std::filesystem::current_path()).shifts;
        const auto shifts = ParseShifts(setting.empty() ? "06:00,14:00,22:00" : setting);
        if (!shifts)
            throw TFault("[" + std::string(kSection) + "] Shifts=" + setting + " of " +
                         toolkit::FullPath(kConfigName, args.root).string() + " is not HH:MM,HH:MM,...");
        return *shifts;
    }
    const auto shifts = ParseShifts(*option);
    if (!shifts) throw TUsageError("malformed --shifts '" + *option + "': give each shift's start, HH:MM,HH:MM,...");
    return *shifts;
}

}  // namespace batches
