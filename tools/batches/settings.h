// [Batches] of the main configuration (\mixsys\consist\kordavo.ini, on the
// root of the working folder's drive): what kordavo-batches names the plant,
// the mixer and the instrument by in its reports, and the plant's shifts.
//
//   [Batches]
//   Plant=Works North        ; default: this computer's name
//   Mixer=Mixer 2            ; default: none
//   Instrument=kordavo-2     ; default: the instrument's client id, [Publish] ClientId or HOST:FOLDER
//   Shifts=06:00,14:00,22:00 ; each shift's local start (the default)
#pragma once

#include "tools/batches/options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace batches {

struct TBatchesSettings {
    std::string plant, mixer, instrument;
    std::string shifts;  // as written; empty where not set
};

// The settings of the configuration on ROOT, run in the working folder FOLDER.
TBatchesSettings ReadBatchesSettings(const std::filesystem::path& root, const std::filesystem::path& folder);

// "HH:MM,HH:MM,..." as minutes after midnight, in order; nothing for any
// other text, or one time twice.
std::optional<std::vector<int>> ParseShifts(std::string_view text);

// --shifts, or [Batches] Shifts of the configuration on ARGS' root; throws
// TUsageError for a malformed --shifts, TFault for a malformed setting.
std::vector<int> ShiftsOf(const Args& args);

}  // namespace batches
