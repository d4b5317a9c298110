// The main module: the values fixed at start-up and kept for the run, the
// event log, the status handshake, start-up stage 1 and the final stage.
#pragma once

#include "toolkit/core/inifile.h"
#include "toolkit/core/onebased.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kordavo_u {

// Fixed names, relative to the working directory; the configuration file's
// name stands on the root of the working directory's drive.
inline constexpr char kDataDir[] = "data";
inline constexpr char kLogName[] = "data\\kordavo.log";
inline constexpr char kConfigName[] = "\\mixsys\\consist\\kordavo.ini";
inline constexpr char kQuitName[] = "quit";
// Held locked while the instrument runs: one instrument per working folder.
inline constexpr char kLockName[] = "kordavo.lock";
inline constexpr char kAppTitle[] = "Kordavo";

// The threshold levels, indexes 1 to 10; slots 1 to 5 hold S1 to S5.
using ThresholdLevels = toolkit::OneBased<int32_t, 10>;

// Full paths held for the run.
extern std::string LOGFILENAME;
extern std::string INIFILENAME;
extern std::string STATUSFILENAME;
extern std::string SETTINGSFILENAME;

extern ThresholdLevels SKONZ;
extern int32_t TIMECONTROL1;
extern int32_t TIMECONTROL2;

// Event log: lines lost so far.
extern int32_t CHYBA_ZAPISU;
// The event log's bound in bytes: the line that would pass it is replaced by
// one that says the log is full, and nothing is written after it.
extern uint64_t theLogLimit;

// Creates the event log afresh with its hyphen line; the previous run's log
// is kept beside it with ".1" added to its name. Started by a service
// manager (INVOCATION_ID or JOURNAL_STREAM set), the run's failure and
// warning lines go to standard error too, for the manager's journal.
void CreateLog();
// The time stamp of the current local time, "hh:mm:ss.zzz - ".
std::string CAS();
// Appends one line; a line that cannot be written whole is taken back off
// the file and counted, never reported.
void LOGWRITE(std::string_view S);

// Reports status I in the status file, replaced in one step; true when the
// status file received it.
bool WRITESTATUS(int32_t I);
// The last status reported, 0 before the first; and who hears each one
// reported (publishing), nobody at program start.
extern int32_t theStatus;
extern std::function<void(int32_t)> theStatusListener;

// Rewrites an INI file; a failure is logged as one line naming the file.
bool SaveIni(const toolkit::TIniFile& ini);

// Stage 1 of start-up. ROOT is the root on which the configuration file's
// name stands (the drive root in the executable). False when start-up ended
// early: its line is logged and the process must end with exit code 0.
bool StartUp(const std::filesystem::path& root);

// The final stage, after the main window has been destroyed.
void FinalStage();

// After an early end of start-up: says on standard error where the event log
// is, for a start by hand. Answers the exit code, 0.
int EarlyEnd();

// A start that finds another instrument running in the working folder ends
// without touching its files: one line on standard error and one added to
// its event log. Answers the exit code.
inline constexpr int kExitAlreadyRunning = 3;
int AlreadyRunning();

// Ends a run whose window cannot be shown: DISPLAY names the display that
// cannot be opened. Logs it, runs the final stage and answers the exit code
// (not 0: a service manager starts the instrument again).
int NoDisplay(const std::string& display);

// Ends a run whose display was lost while the window stood: logs it, runs
// DESTROYWINDOW (the window's destroy handler, unless the window is already
// gone) and the final stage, and answers the exit code, as NoDisplay.
int DisplayLost(const std::string& display, const std::function<void()>& destroyWindow);

}  // namespace kordavo_u
