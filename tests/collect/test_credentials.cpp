// The files the collector is given: from the credentials the service
// manager passed, by name, and each one it cannot read named with why.
#include "tests/collect/fixture.h"

#include "tests/e2e/process.h"

#include <map>
#include <tuple>

#include <unistd.h>

namespace collecttests {
namespace {

// The broker over TLS with a login and the database, each from a credential;
// the connection file the fixture gives comes before them and leads nowhere.
TEST_F(CollectTest, TheBrokersLoginItsCaAndTheDatabaseFromCredentialsByName) {
    testsupport::Broker secure({true, true});
    testsupport::TempDir credentials;
    testsupport::WriteFile(credentials / "db", postgres_.ConnInfo() + "\n");
    testsupport::WriteFile(credentials / "mqtt.pass", std::string(testsupport::Broker::kPassword) + "\n");
    std::filesystem::copy_file(secure.CaFile(), credentials / "ca.crt");
    testsupport::WriteFile(conninfoFile_, "host=127.0.0.1 port=1\n");
    launcher_ = {"env", "CREDENTIALS_DIRECTORY=" + credentials.path().string()};
    StartCollector({"--broker", "localhost:" + std::to_string(secure.port()), "--username", testsupport::Broker::kUser,
                    "--password-credential", "mqtt.pass", "--cafile-credential", "ca.crt", "--conninfo-credential",
                    "db"});
    EXPECT_NE(CollectorLog().find("connected to localhost:"), std::string::npos) << CollectorLog();
}

// A credential the unit did not pass is its fault: bad usage, one line.
TEST(CollectUsage, ACredentialThatWasNotPassedIsBadUsage) {
    testsupport::TempDir credentials, dir;
    const std::string folder = credentials.path().string();
    int run = 0;
    for (const auto& [env, words, said] :
         std::vector<std::tuple<std::map<std::string, std::string>, std::vector<std::string>, std::string>>{
             {{},
              {"--password-credential", "mqtt.pass"},
              "--password-credential mqtt.pass: the service manager passed no credentials (CREDENTIALS_DIRECTORY "
              "is not set)"},
             {{{"CREDENTIALS_DIRECTORY", folder}},
              {"--cafile-credential", "ca.crt"},
              "--cafile-credential ca.crt: the service manager passed no credential of that name (none in " + folder +
                  ")"},
             {{{"CREDENTIALS_DIRECTORY", folder}},
              {"--conninfo-credential", "../conninfo"},
              "malformed --conninfo-credential '../conninfo': give the name of a credential"}}) {
        SCOPED_TRACE(words[0]);
        const auto out = dir / ("out" + std::to_string(++run));
        std::vector<std::string> argv = {KORDAVO_COLLECT_BIN};
        argv.insert(argv.end(), words.begin(), words.end());
        const pid_t pid = e2e::Start(argv, env, out);
        EXPECT_EQ(e2e::WaitExit(pid, std::chrono::seconds(30)), 2);
        EXPECT_EQ(testsupport::ReadFile(out), "kordavo-collect: " + said + "\n");
    }
}

// The broker's password and its CA as a service user meets them in a folder
// of root's: each named with the reason, never as the library's "invalid
// arguments", and the collector ends (exit code 1).
TEST_F(CollectTest, AFileThatCannotBeReadIsNamedWithItsReason) {
    const auto secret = dir_ / "secret", folder = dir_ / "folder";
    testsupport::WriteFile(secret, "mixer-secret\n");
    std::filesystem::create_directory(folder);
    // Root reads every file: the collector then runs as nobody, who may pass
    // through the test's folder but not read the secret.
    if (geteuid() == 0) {
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        launcher_ = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    } else {
        std::filesystem::permissions(secret, std::filesystem::perms::none);
    }
    for (const auto& [words, said] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--username", "u", "--password-file", secret.string()},
              "cannot read the password in " + secret.string() + ": Permission denied"},
             {{"--cafile", secret.string()}, "cannot read the CA file " + secret.string() + ": Permission denied"},
             {{"--cafile", folder.string()}, "cannot read the CA file " + folder.string() + ": it is a folder"}}) {
        SCOPED_TRACE(said);
        StartCollector(words, "cannot read");
        EXPECT_EQ(AwaitCollectorExit(), 1) << CollectorLog();
        EXPECT_NE(CollectorLog().find("kordavo-collect: " + said + "\n"), std::string::npos) << CollectorLog();
    }
}

}  // namespace
}  // namespace collecttests
