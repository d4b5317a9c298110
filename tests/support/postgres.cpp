/*
 * Makes and runs a PostgreSQL cluster through the server's own command-line tools. The constructor
 * prepares the folder, runs initdb and starts the server; Stop and Start then work on the same
 * data and port. Every tool runs under the account Command chooses, so the folder must belong to
 * that account before initdb.
 */
#include "tests/support/postgres.h"

#include "tests/support/broker.h"
#include "tests/support/support.h"

#include <cstdlib>
#include <stdexcept>

#include <pwd.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr char kBin[] = "/usr/lib/postgresql/15/bin/";
constexpr char kUser[] = "kordavo";

}  // namespace

TPostgres::TPostgres() : port_(FreeLoopbackPort()) {
    std::string name = (std::filesystem::temp_directory_path() / "kordavo-pg-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the name is final only after it.
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a folder for PostgreSQL");
    dir_ = name;
    if (geteuid() == 0) {
        // The server refuses to run as root: the folder becomes nobody's.
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + dir_.string() + " to nobody");
    }
    Run(Command("initdb") + " -D " + (dir_ / "data").string() + " -U " + kUser +
        " -A trust -E UTF8 --locale=C --no-sync >" + (dir_ / "initdb.log").string() + " 2>&1");
    Start();
}

TPostgres::~TPostgres() {
    // An immediate stop skips the closing checkpoint, which is no loss as the data is deleted
    // next.
    if (running_)
        std::system(
            (Command("pg_ctl") + " -D " + (dir_ / "data").string() + " -m immediate -w stop >/dev/null 2>&1").c_str());
    // The error goes into a variable, since a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string TPostgres::ConnInfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=" + kUser + " dbname=postgres connect_timeout=5";
}

void TPostgres::Stop() {
    Run(Command("pg_ctl") + " -D " + (dir_ / "data").string() + " -m fast -w stop >/dev/null");
    // Reached only when the stop succeeded; otherwise the destructor still tries.
    running_ = false;
}

void TPostgres::Start() {
    const std::string options = "-h 127.0.0.1 -p " + std::to_string(port_) + " -k " + dir_.string();
    // With -w pg_ctl returns once the server is ready, so a client may connect right after.
    Run(Command("pg_ctl") + " -D " + (dir_ / "data").string() + " -l " + (dir_ / "server.log").string() + " -o '" +
        options + "' -w start >/dev/null");
    running_ = true;
}

std::string TPostgres::Command(const std::string& tool) const {
    const std::string command = kBin + tool;
    return geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " + command : command;
}

void TPostgres::Run(const std::string& command) const {
    if (std::system(command.c_str()) == 0) return;
    std::string log;
    // The logs are added because the tools' output was redirected away from the test's.
    for (const char* name : {"initdb.log", "server.log"})
        if (std::filesystem::exists(dir_ / name)) log += ReadFile(dir_ / name);
    throw std::runtime_error("failed: " + command + "\n" + log);
}

}  // namespace testsupport
