/*
 * Settles the command line before the instrument starts: main calls HandleArguments first and ends
 * at once with any code it answers, so a help request never reaches the folder lock or the event
 * log. With no arguments there is no code and the start goes on. A single known option writes its
 * text to OUT and gives 0; everything else ends in one refusal on ERR and gives 2. No state is
 * kept between calls.
 */
#include "app/cmdline.h"

#include <string_view>

namespace cmdline {

namespace {

// Codes 0 and 2 in the list at the end are also returned by HandleArguments, so the text and those
// returns must change together.
constexpr char kUsage[] =
    "Usage: kordavo [--help | --version]\n"
    "\n"
    "The consistency instrument for mixer 1. It takes no options: start it in its\n"
    "working folder and it runs until the quit file appears.\n"
    "\n"
    "Files (relative names are taken in the working folder):\n"
    "  /mixsys/consist/kordavo.ini  main configuration: [General] StatusFilePath\n"
    "                               and SettingsPath are required; [Archive]\n"
    "                               Path, KeepDays, MaxMiB: the batch archive;\n"
    "                               [Publish] Broker, ClientId, TopicPrefix,\n"
    "                               Username, PasswordFile, CAFile, MemoryQueue:\n"
    "                               publishing to the plant's MQTT broker\n"
    "  settings file                path from [General] SettingsPath: [Consist]\n"
    "                               row captions V1-V8 and coefficients R1-R8\n"
    "  data/kordavo.log             event log, made afresh at every start\n"
    "  data/kordavo.log.1           the event log of the run before\n"
    "  data/batches.db              the batch archive (SQLite), path from\n"
    "                               [Archive] Path; off when empty\n"
    "  status file                  path from [General] StatusFilePath:\n"
    "                               [General] Status= 1 starting, 2 running,\n"
    "                               3 shutting down, 4 finished\n"
    "  kordavo.lock                 held by the instrument that runs here\n"
    "  quit                         create it to stop the instrument in order\n"
    "\n"
    "Environment:\n"
    "  MEMSH_STORE      the plant store the stand-in libsh.so opens\n"
    "                   (default /kordavo-plant)\n"
    "  DISPLAY          the X display of the operator's session\n"
    "  QT_QPA_PLATFORM  offscreen runs without a display\n"
    "  QT_SCALE_FACTOR  draws the window larger, e.g. 1.5 or 2\n"
    "  INVOCATION_ID, JOURNAL_STREAM\n"
    "                   set by a service manager: the event log's failure and\n"
    "                   warning lines also go to standard error\n"
    "\n"
    "Exit codes:\n"
    "  0  normal end, also an early end at start-up (the event log says why)\n"
    "  1  the display could not be opened, or it was lost while running (the\n"
    "     final stage has run); a service manager should start it again\n"
    "  2  an unknown command-line argument\n"
    "  3  another instrument already runs in this working folder (one line was\n"
    "     appended to its event log, nothing else touched); a service manager\n"
    "     must not start it again\n";

}  // namespace

std::optional<int> HandleArguments(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // An argc of 0 leaves here too, so argv[1] is read only when it exists.
    if (argc <= 1) return std::nullopt;
    const std::string_view arg = argv[1];
    const bool help = arg == "--help" || arg == "-h";
    const bool version = arg == "--version";
    // An option counts only when it stands alone; with anything after it, control falls through to
    // the refusal.
    if (argc == 2 && help) {
        out << kUsage;
        return 0;
    }
    if (argc == 2 && version) {
        // KORDAVO_VERSION has to be a string literal, since the compiler joins it to its
        // neighbours.
        out << "kordavo " KORDAVO_VERSION "\n";
        return 0;
    }
    // Either an unknown argument, or one too many after a known one.
    const std::string_view refused = help || version ? std::string_view(argv[2]) : arg;
    // `--help x` and `x --help` both name 'x'. Reading argv[2] is in bounds: a known option that
    // gets this far has an argc of at least 3.
    err << "kordavo: unknown argument '" << refused << "'; kordavo takes no options "
        << "(kordavo --help)\n";
    return 2;
}

}  // namespace cmdline
