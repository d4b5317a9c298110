#include "app/cmdline.h"

#include <string_view>

namespace cmdline {

namespace {

constexpr char kUsage[] =
    "Usage: kordavo [--help | --version]\n"
    "\n"
    "The consistency instrument for mixer 1. It takes no options: start it in its\n"
    "working folder and it runs until the quit file appears.\n"
    "\n"
    "Files (relative names are taken in the working folder):\n"
    "  /mixsys/consist/kordavo.ini  main configuration: [General] StatusFilePath\n"
    "                               and SettingsPath are required\n"
    "  data/kordavo.log             event log, made afresh at every start\n"
    "  status file                  [General] Status= 1 starting, 2 running,\n"
    "                               3 shutting down, 4 finished\n"
    "  quit                         create it to stop the instrument in order\n"
    "\n"
    "Environment:\n"
    "  MEMSH_STORE      the plant store the stand-in libsh.so opens\n"
    "                   (default /kordavo-plant)\n"
    "  DISPLAY          the X display of the operator's session\n"
    "  QT_QPA_PLATFORM  offscreen runs without a display\n"
    "\n"
    "Exit code 0, also when start-up ends early (the event log says why).\n";

}  // namespace

std::optional<int> HandleArguments(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc <= 1) return std::nullopt;
    const std::string_view arg = argv[1];
    const bool help = arg == "--help" || arg == "-h";
    const bool version = arg == "--version";
    if (argc == 2 && help) {
        out << kUsage;
        return 0;
    }
    if (argc == 2 && version) {
        out << "kordavo " KORDAVO_VERSION "\n";
        return 0;
    }
    // Either an unknown argument, or one too many after a known one.
    const std::string_view refused = help || version ? std::string_view(argv[2]) : arg;
    err << "kordavo: unknown argument '" << refused << "'; kordavo takes no options "
        << "(kordavo --help)\n";
    return 2;
}

}  // namespace cmdline
