/*
 * Takes the instrument from its configuration to an open plant link, and ends the run again.
 * StartUp fills the paths, thresholds and identifiers kept in globals; each step relies on the
 * ones before it, and a missing path or a link that does not open ends it with false. FinalStage
 * closes the link and reports status 4, and NoDisplay and DisplayLost both go through it.
 * AlreadyRunning stays apart from all of this, because the folder's files belong to another run.
 */
#include "kordavo_u/kordavo_u.h"

#include "plantlink/libsh.h"
#include "plantlink/plantvars.h"
#include "toolkit/core/osservices.h"
#include "toolkit/core/paths.h"
#include "toolkit/core/wholefile.h"

#include <cstdio>

namespace kordavo_u {

std::string LOGFILENAME;
std::string INIFILENAME;
std::string STATUSFILENAME;
std::string SETTINGSFILENAME;

// StartUp fills slots 1 to 5 only.
ThresholdLevels SKONZ;
int32_t TIMECONTROL1 = 0;
int32_t TIMECONTROL2 = 0;

namespace {

// A line on standard error, for whoever started the instrument by hand and
// sees no log.
void Tell(const std::string& text) { std::fprintf(stderr, "kordavo: %s\n", text.c_str()); }

// Status 1, 2 or 4; a status that did not reach the status file is logged.
void ReportStatus(int32_t code) {
    if (!WRITESTATUS(code)) LOGWRITE("#  unwritten status");
}

}  // namespace

bool StartUp(const std::filesystem::path& root) {
    // The folder comes first because the log lies in it, and the name is set before CreateLog,
    // which renames and creates the file under that name.
    toolkit::MakeFolder(toolkit::FullPath(kDataDir));
    LOGFILENAME = toolkit::FullPath(kLogName).string();
    CreateLog();
    LOGWRITE("LogFileName " + LOGFILENAME);

    INIFILENAME = toolkit::FullPath(kConfigName, root).string();
    // A folder or an unreadable file in its place reads as no configuration;
    // the log says which of the two it was.
    const toolkit::TIniFile ini(INIFILENAME);
    if (ini.Loaded()) LOGWRITE("IniFile  " + INIFILENAME);
    else if (ini.Unreadable()) LOGWRITE("# IniFile cannot be read " + INIFILENAME);
    else LOGWRITE("# IniFile not found " + INIFILENAME);

    // A configuration that was not loaded ends start-up here: the default "" comes back.
    const std::string statusPath = ini.ReadString("General", "StatusFilePath", "");
    if (statusPath.empty()) {
        LOGWRITE("# Not found StatusFilePath in [General]");
        return false;
    }
    // Must be set before the first ReportStatus below.
    STATUSFILENAME = toolkit::FullPath(statusPath).string();
    LOGWRITE("StatusFileName " + STATUSFILENAME);

    ReportStatus(1);

    // A missing key gives 0; n = 3 reads S3 into SKONZ[3].
    for (int n = 1; n <= 5; ++n) SKONZ[n] = ini.ReadInteger("S_Consistency", "S" + std::to_string(n), 0);
    TIMECONTROL1 = ini.ReadInteger("S_Consistency", "TimeControl1", 0);
    TIMECONTROL2 = ini.ReadInteger("S_Consistency", "TimeControl2", 0);

    const std::string settingsPath = ini.ReadString("General", "SettingsPath", "");
    if (settingsPath.empty()) {
        LOGWRITE("# Not found SettingsFilePath in [General]");
        return false;
    }
    SETTINGSFILENAME = toolkit::FullPath(settingsPath).string();
    LOGWRITE("SettingsFileName " + SETTINGSFILENAME);

    // Only a positive answer counts as open.
    const int32_t opened = MemShOpen(toolkit::Os().ExecutablePath().string().c_str());
    if (opened <= 0) {
        LOGWRITE("# Error MemShOpen " + std::to_string(opened));
        return false;
    }
    LOGWRITE("MemShOpen " + std::to_string(opened));

    for (const plantlink::PlantVariable& v : plantlink::kResolutionOrder) {
        *v.ident = MemShGetIdentVarName(v.name);
        LOGWRITE(std::string("Ident ") + v.name + " - " + std::to_string(*v.ident));
    }

    ReportStatus(2);
    LOGWRITE("***");
    return true;
}

// The link is closed before status 4 is reported.
void FinalStage() {
    LOGWRITE("finalization");
    LOGWRITE("MemShClose " + std::to_string(MemShClose()));
    ReportStatus(4);
}

int EarlyEnd() {
    Tell("start-up ended early; the event log " + LOGFILENAME + " says why");
    return 0;
}

int NoDisplay(const std::string& display) {
    LOGWRITE("# Cannot open display " + display);
    FinalStage();
    Tell("cannot open display " + display + "; the event log is " + LOGFILENAME);
    return 1;
}

// Sets the log's name itself, since StartUp's CreateLog would move the running instrument's log
// aside.
int AlreadyRunning() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    Tell("another instrument runs in " + folder.string() + "; this start ends");
    // Only a line added to that instrument's log, never a log made anew.
    LOGFILENAME = toolkit::FullPath(kLogName).string();
    if (std::filesystem::is_regular_file(LOGFILENAME, ec))
        LOGWRITE("# Another instrument started in " + folder.string() + " and ended: this one runs here");
    return kExitAlreadyRunning;
}

int DisplayLost(const std::string& display, const std::function<void()>& destroyWindow) {
    LOGWRITE("# Display " + display + " lost");
    // Runs before FinalStage, so the handler still finds the link open. It is called unchecked and
    // must not be empty.
    destroyWindow();
    FinalStage();
    return 1;
}

}  // namespace kordavo_u
