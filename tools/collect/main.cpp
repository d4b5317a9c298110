// kordavo-collect: takes every mixer's batch records and results from the
// plant's MQTT broker and keeps them in PostgreSQL.
#include "plantdb/conninfo.h"
#include "tools/collect/collector.h"
#include "tools/collect/readable.h"
#include "tools/collect/replay.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace collect;

// The process's exit codes, which kUsage also lists for the user, so the two change together. The
// handlers in main give 2 for a TUsageError and 1 for any other std::exception; 3 comes only from
// Run.
constexpr int kDone = 0;
constexpr int kFault = 1;
constexpr int kBadUsage = 2;
constexpr int kSubscriptionRefused = 3;

constexpr char kUsage[] =
    "Usage: kordavo-collect [OPTIONS]\n"
    "       kordavo-collect --replay ID [--conninfo-file FILE]\n"
    "       kordavo-collect --help | --version\n"
    "\n"
    "Takes every mixer's batch records and results from the plant's MQTT broker and\n"
    "keeps them in PostgreSQL, each once. A message is acknowledged to the broker only\n"
    "after its transaction committed; the broker keeps what is not yet acknowledged\n"
    "(a persistent session), so that a database or collector restart loses nothing.\n"
    "The schema is made, or migrated, at the start. Runs until SIGTERM or SIGINT.\n"
    "A message that cannot be stored for what it holds is kept in the table\n"
    "rejected and acknowledged, with one line; --replay stores one once its cause\n"
    "is mended.\n"
    "\n"
    "Options:\n"
    "  --broker HOST[:PORT]   the broker (default localhost:1883; port 8883 needs --cafile)\n"
    "  --client-id ID         the session's client id (default kordavo-collect-<host>);\n"
    "                         keep it across restarts: the broker keeps the session by it\n"
    "  --filter F             a topic filter to take (again for more); default\n"
    "                         kordavo/+/+/batch and kordavo/+/+/result\n"
    "  --username U           the broker login\n"
    "  --password-file FILE   the broker password: the file's first line\n"
    "  --cafile FILE          TLS: the broker's certificate and host name checked\n"
    "                         against the CA in FILE (default port then 8883)\n"
    "  --conninfo-file FILE   the database: a libpq connection string in FILE\n"
    "  --password-credential NAME, --cafile-credential NAME,\n"
    "  --conninfo-credential NAME\n"
    "                         the same from the credential NAME that the service\n"
    "                         manager passed ($CREDENTIALS_DIRECTORY/NAME; systemd's\n"
    "                         LoadCredential=), for a service that may not read\n"
    "                         the files themselves\n"
    "  --replay ID            store the message of row ID of the table rejected,\n"
    "                         then remove the row, and end\n"
    "\n"
    "Without --conninfo-file or --conninfo-credential the connection string is\n"
    "KORDAVO_COLLECT_CONNINFO, and without that libpq's own variables (PGHOST,\n"
    "PGPORT, PGDATABASE, PGUSER, PGPASSFILE). Never on the command line: other\n"
    "users see it there.\n"
    "\n"
    "Exit codes:\n"
    "  0  stopped by SIGTERM or SIGINT\n"
    "  1  the database could not be reached or migrated at the start, or a file\n"
    "     could not be read; for a replay: no such row, or its message still\n"
    "     cannot be stored\n"
    "  2  bad usage: an unknown option, a missing or malformed value, a credential\n"
    "     that the service manager did not pass\n"
    "  3  the broker refused a subscription (its ACL, for one): nothing can be\n"
    "     collected\n";

// Tells a fault in the command line, which main ends with kBadUsage, from a failure at run time,
// which ends with kFault.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What Parse read. The replay field picks the mode: when it is set main calls Replay, otherwise
// Run. The password file is held as a path and opened only in Run, so a replay does not touch it
// and collect.password stays empty until then.
struct TCommandLine {
    TCollectOptions collect;
    std::optional<std::filesystem::path> conninfoFile, passwordFile;
    std::optional<int64_t> replay;
};

// The file of the credential NAME that the service manager passed: the
// unit's LoadCredential= puts it, readable by the service alone, in
// $CREDENTIALS_DIRECTORY. One it did not pass is the unit's fault, mended
// there: bad usage, which the unit does not restart.
std::filesystem::path Credential(const std::string& option, const std::string& name) {
    // The name must be one plain path component. Appending an absolute name such as /tmp/x to a
    // std::filesystem::path would replace the folder altogether, and "." and ".." name folders,
    // not credentials.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw TUsageError("malformed " + option + " '" + name + "': give the name of a credential");
    const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
    // An empty variable counts as unset: joined to an empty folder, the name would become a path
    // relative to the working directory.
    if (!folder || !*folder)
        throw TUsageError(option + " " + name +
                          ": the service manager passed no credentials (CREDENTIALS_DIRECTORY is not set)");
    std::filesystem::path file = std::filesystem::path(folder) / name;
    // With an error_code, exists() returns false instead of throwing when the file cannot be
    // examined. The case then ends as bad usage (2) like a missing credential, not as a
    // filesystem_error with exit code 1.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        throw TUsageError(option + " " + name + ": the service manager passed no credential of that name (none in " +
                          folder + ")");
    return file;
}

// Reads the words as pairs of option and value, so --help and --version are handled in main before
// this runs. An option given twice keeps its last value, except --filter, which adds up. Checks
// that depend on several options wait until the loop is over.
TCommandLine Parse(std::span<const std::string> words) {
    TCommandLine line;
    bool filtersGiven = false;
    bool portGiven = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& name = words[i];
        // Every option here takes a value, so a last word standing alone is an error whether its
        // name is known or not.
        if (i + 1 >= words.size()) throw TUsageError("unknown option or one without its value: '" + name + "'");
        // Steps onto the value; the loop's own increment then moves to the next option name.
        const std::string& value = words[++i];
        if (name == "--broker") {
            // Splits at the last colon. "broker:8883" gives the host "broker" and the port 8883;
            // without a colon, substr(0, npos) is the whole value and the port keeps its default.
            const size_t colon = value.rfind(':');
            line.collect.host = value.substr(0, colon);
            if (colon != std::string::npos) {
                size_t end = 0;
                int port = 0;
                try {
                    // A failed conversion is swallowed because the check below catches it: port is
                    // then still 0, which is out of range. This also covers "broker:", where end
                    // and the length of the rest are both 0.
                    port = std::stoi(value.substr(colon + 1), &end);
                } catch (const std::exception&) {}
                // The whole rest must have been read: for "broker:1883x" stoi stops with end at 4
                // while 5 characters follow the colon.
                if (end != value.size() - colon - 1 || port < 1 || port > 65535)
                    throw TUsageError("malformed --broker '" + value + "': give HOST or HOST:PORT");
                line.collect.port = port;
                portGiven = true;
            }
        } else if (name == "--client-id") {
            line.collect.clientId = value;
        } else if (name == "--filter") {
            if (const std::string fault = FilterFault(value); !fault.empty())
                throw TUsageError("malformed --filter '" + value + "': " + fault);
            // The first --filter drops the two default filters; later ones are added to it.
            if (!filtersGiven) line.collect.filters.clear();
            filtersGiven = true;
            line.collect.filters.push_back(value);
        } else if (name == "--username") {
            line.collect.username = value;
        } else if (name == "--password-file") {
            line.passwordFile = value;
        } else if (name == "--password-credential") {
            line.passwordFile = Credential(name, value);
        } else if (name == "--cafile") {
            line.collect.caFile = value;
        } else if (name == "--cafile-credential") {
            line.collect.caFile = Credential(name, value);
        } else if (name == "--conninfo-file") {
            line.conninfoFile = value;
        } else if (name == "--conninfo-credential") {
            line.conninfoFile = Credential(name, value);
        } else if (name == "--replay") {
            size_t end = 0;
            try {
                // A text that is no number, or one too large for the type, throws and leaves
                // replay unset, which the next check refuses. "12x" converts to 12 but is refused
                // too, as end is 2 and not 3.
                line.replay = std::stoll(value, &end);
            } catch (const std::exception&) {}
            if (end != value.size() || !line.replay || *line.replay < 1)
                throw TUsageError("malformed --replay '" + value + "': give the id of a row of the table rejected");
        } else {
            throw TUsageError("unknown option '" + name + "' (kordavo-collect --help)");
        }
    }
    // Decided after the loop so that the order of --cafile and --broker does not matter. A port
    // the user named stays as given, even 1883 together with a CA file.
    if (!portGiven && !line.collect.caFile.empty()) line.collect.port = kTlsPort;
    // The password would cross the network in the clear where TLS is meant.
    if (line.collect.port == kTlsPort && line.collect.caFile.empty())
        throw TUsageError("the broker's port 8883 is its TLS port: give --cafile");
    return line;
}

// The password is the first line alone, so the newline an editor leaves at the end does no harm. A
// file without a single byte is an error; one whose first line is blank gives an empty password.
std::string Password(const std::filesystem::path& file) {
    if (const std::string why = WhyUnreadable(file); !why.empty())
        throw std::runtime_error("cannot read the password in " + file.string() + ": " + why);
    std::ifstream in(file);
    std::string password;
    if (!std::getline(in, password))
        throw std::runtime_error("cannot read the password in " + file.string() + ": it is empty");
    // A file with CRLF line ends leaves the carriage return on the line, and it would be sent as
    // part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// Needs line.replay to be set, which main has checked. The schema is migrated first, as in Run, so
// that the store works on the current tables.
int Replay(const TCommandLine& line) {
    plantdb::TPgStore store(plantdb::ConnInfo(line.conninfoFile));
    store.Migrate();
    // The qualification is needed: the plain name would find this function, which hides the one in
    // collect.
    const std::string done = collect::Replay(store, *line.replay);
    std::cout << "kordavo-collect: " << done << "\n";
    return kDone;
}

// Everything that can fail at the start (password file, connection settings, migration) comes
// before the collector starts, so such a failure ends in main with kFault and no network thread to
// stop.
int Run(const TCommandLine& line) {
    // Blocked before any thread starts: every thread inherits the mask, and
    // only sigwait below takes the signals.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    TCollectOptions options = line.collect;
    if (line.passwordFile) options.password = Password(*line.passwordFile);
    const plantdb::TConnInfo conninfo = plantdb::ReadConnInfo(line.conninfoFile);
    if (conninfo.exposedMode) {
        // Four octal digits and the terminating NUL fit with room to spare: a mode of 0644 prints
        // as "0644".
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", *conninfo.exposedMode);
        std::cerr << "kordavo-collect: WARNING: the connection settings in " << line.conninfoFile->string()
                  << " hold a password and can be read by others than their owner (mode " << mode
                  << "); they are used all the same: give the file mode 0600\n";
    }
    // Declared before the collector, which keeps a reference to it: locals are destroyed in
    // reverse order, so the store outlives its user.
    plantdb::TPgStore store(conninfo.text);
    store.Migrate();
    TCollector collector(options, store, std::cerr);
    // A refusal ends the collector as a signal would, with its own code.
    collector.Start([] { kill(getpid(), SIGTERM); });
    int signal = 0;
    // A blocked signal stays pending, so one that arrived during the migration or before this call
    // is still taken here. The refusal callback uses kill() on the process because raise() on the
    // network thread would direct the signal at that thread, where this wait would not see it.
    sigwait(&stop, &signal);
    collector.Stop();
    // Asked only after Stop has waited for the network thread. A refusal decides the exit code
    // even when an outside signal came as well.
    return collector.Refused() ? kSubscriptionRefused : kDone;
}

}  // namespace

int main(int argc, char** argv) {
    // The min keeps the range valid when argc is 0; the words are then empty, as they are for a
    // call without options, and the collector runs with its defaults.
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << kUsage;
        return kDone;
    }
    if (words.size() == 1 && words[0] == "--version") {
        std::cout << "kordavo-collect " KORDAVO_VERSION "\n";
        return kDone;
    }
    try {
        const TCommandLine line = Parse(words);
        return line.replay ? Replay(line) : Run(line);
    } catch (const TUsageError& e) {
        // This handler has to stand before the one for std::exception, which would otherwise take
        // usage errors too and turn their 2 into a 1.
        std::cerr << "kordavo-collect: " << e.what() << "\n";
        return kBadUsage;
    } catch (const std::exception& e) {
        std::cerr << "kordavo-collect: " << e.what() << "\n";
        return kFault;
    }
}
