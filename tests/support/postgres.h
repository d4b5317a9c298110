// A PostgreSQL server of the test's own: a cluster made with initdb in a
// temporary folder, listening on 127.0.0.1 on a free port with its socket in
// that folder, run as "nobody" when the test runs as root. Removed at the end.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TPostgres {
public:
    // Makes the cluster and starts the server; throws std::runtime_error
    // (with the server's log) when either fails.
    TPostgres();
    ~TPostgres();
    TPostgres(const TPostgres&) = delete;
    TPostgres& operator=(const TPostgres&) = delete;

    // A libpq connection string for the server's database as its superuser.
    std::string ConnInfo() const;
    // A fast shutdown (the clients are cut off), and the start again on the
    // same port, with the same data.
    void Stop();
    void Start();

private:
    std::string Command(const std::string& tool) const;
    void Run(const std::string& command) const;

    std::filesystem::path dir_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace testsupport
