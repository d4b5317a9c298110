// Bad input to the real program: one line on standard error that says what
// is wrong, nothing on standard output, and the exit code; the archive left
// as it was.
#include "archive/store.h"
#include "tests/batches/fixture.h"
#include "tests/e2e/process.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the built program as a separate process, where the other fixtures call the commands
// in-process. Its dir_ is a second temporary folder beside the base's private one: it holds the
// runs' output and the damaged archives, while path() still names the good archive.
class BadInput : public batchtests::FixtureArchive {
protected:
    // The code stays -1 when the program gives no exit code within the time limit, which matches
    // none of the codes expected here.
    struct TAnswer {
        int code = -1;
        std::string output;  // standard output and standard error
    };
    // ENGINEER: as a user that owns none of the files (nobody, when the
    // tests run as root, whom permissions do not stop).
    TAnswer Program(const std::vector<std::string>& args, bool engineer = false) {
        // The counter gives each run a file of its own (output1, output2, ...), so one answer
        // cannot be mixed with an earlier one.
        const fs::path output = dir_ / ("output" + std::to_string(++runs_));
        // In a folder of its own, where the default archive is missing.
        std::vector<std::string> argv = {"env", "-C", dir_.path().string(), KORDAVO_BATCHES_BIN};
        // Put in front of env, so that env and the program it starts both run as the other user.
        // Without root the tests' own user is kept, whom the permission bits do stop.
        if (engineer && geteuid() == 0)
            argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        argv.insert(argv.end(), args.begin(), args.end());
        // The zone is set for the child explicitly, so its wall times agree with the fixture's
        // whatever the machine's zone is.
        const auto code = e2e::WaitExit(e2e::Start(argv, {{"TZ", batchtests::kBerlin}}, output), 20s);
        return {code.value_or(-1), testsupport::ReadFile(output)};
    }
    fs::path Place(const std::string& name) const { return dir_ / name; }

private:
    testsupport::TempDir dir_;
    int runs_ = 0;
};

// Opening a path that does not exist creates it, so this both alters a copied archive and makes a
// new database without tables. A failed ASSERT here leaves this helper only; the calling test goes
// on.
void SetUserVersion(const fs::path& path, int version) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(BadInput, OneLineOnStandardErrorAndTheExitCode) {
    const std::string archive = path().string();
    const fs::path newer = Place("newer.db");
    batchtests::MakeFixtureArchive(newer);
    // One above the version this program reads is the smallest step that must be refused as too
    // new.
    SetUserVersion(newer, archive::kSchemaVersion + 1);
    const fs::path text = Place("notes.txt");
    testsupport::WriteFile(text, "not a database, just some text that is long enough to have a header's size\n");
    const fs::path other = Place("other.db");
    SetUserVersion(other, 1);  // a database, but no batches in it
    // The folder "none" is not created, so neither the file nor its parent exists.
    const std::string missing = Place("none/batches.db").string();

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string line;
    };
    // Code 2 stands for a command line that is wrong in itself, code 1 for a well-formed one whose
    // archive or batch cannot be had. The dates have the right shape but name no day: February has
    // no 30th, and 2100 is no leap year, being divisible by 100 but not by 400. The plain "list"
    // falls back to the relative path data/batches.db, which is looked for in the test's own
    // folder.
    const Case cases[] = {
        {{}, 2, "no command given (kordavo-batches --help)"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate' (kordavo-batches --help)"},
        {{"--archive", archive}, 2, "unknown command '--archive' (kordavo-batches --help)"},
        {{"list", "--colour", "--archive", archive}, 2, "unknown option '--colour' for list (kordavo-batches --help)"},
        {{"show", "--since", "today", "1"}, 2, "unknown option '--since' for show (kordavo-batches --help)"},
        {{"list", "--archive", archive, "--since"}, 2, "--since needs a value: --since WHEN"},
        {{"list", "--archive"}, 2, "--archive needs a value: --archive PATH"},
        {{"list", "--archive", archive, "--since", "last week"},
         2,
         "malformed --since 'last week': give YYYY-MM-DD, 'YYYY-MM-DD HH:MM[:SS]', today, yesterday, or <N>m, <N>h, "
         "<N>d back"},
        {{"stats", "--archive", archive, "--until", "2026-02-30"},
         2,
         "malformed --until '2026-02-30': give YYYY-MM-DD, 'YYYY-MM-DD HH:MM[:SS]', today, yesterday, or <N>m, <N>h, "
         "<N>d back"},
        {{"list", "--archive", archive, "--since", "2100-02-29"},
         2,
         "malformed --since '2100-02-29': give YYYY-MM-DD, 'YYYY-MM-DD HH:MM[:SS]', today, yesterday, or <N>m, <N>h, "
         "<N>d back"},
        {{"list", "--archive", archive, "--format", "xml"}, 2, "unknown --format 'xml': give table, csv or json"},
        {{"stats", "--archive", archive, "--by", "hour"},
         2,
         "unknown --by 'hour': give recipe, class, order, day, week, month or shift"},
        {{"stats", "--archive", archive, "--by", "shift", "--shifts", "06:00,6:00"},
         2,
         "malformed --shifts '06:00,6:00': give each shift's start, HH:MM,HH:MM,..."},
        {{"list", "--archive", archive, "--class", "two"},
         2,
         "malformed --class 'two': give the class's number, 1 to 4"},
        {{"list", "--archive", archive, "--outcome", "ok"},
         2,
         "unknown --outcome 'ok': give running, discharged, restarted, mixer off, stopped, chart full, interrupted or "
         "ended without discharge"},
        {{"list", "--archive", archive, "--client", "mixer-a"},
         2,
         "--client is for the plant-wide database: give --database too"},
        {{"show", "--archive", archive, "x7"}, 2, "not a batch id: 'x7'"},
        {{"show", "--archive", archive, "99"}, 1, "no batch 99 in " + archive},
        {{"list", "--archive", missing}, 1, "archive " + missing + ": no such file"},
        {{"list"}, 1, "archive data/batches.db: no such file"},
        {{"stats", "--archive", newer.string()},
         1,
         "archive " + newer.string() + ": of schema version " + std::to_string(archive::kSchemaVersion + 1) +
             ", this program reads version " + std::to_string(archive::kSchemaVersion)},
        {{"show", "1", "--archive", text.string()},
         1,
         "archive " + text.string() + ": not an archive, or damaged: file is not a database"},
        {{"list", "--archive", other.string()}, 1, "archive " + other.string() + ": not a batch archive"},
    };
    // Taken before the first run and compared byte by byte after the last, so a write to the
    // archive file by one of the refused commands would show.
    const std::string before = testsupport::ReadFile(path());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const TAnswer answer = Program(c.args);
        EXPECT_EQ(answer.code, c.code);
        // Both streams end up in the same file, so equality with the one line also proves that
        // nothing went to standard output.
        EXPECT_EQ(answer.output, "kordavo-batches: " + c.line + "\n");
    }
    EXPECT_EQ(testsupport::ReadFile(path()), before);
}

TEST_F(BadInput, GoodInputAnswersOnStandardOutputAndLeavesTheArchiveAsItWas) {
    const std::string before = testsupport::ReadFile(path());
    const std::string archive = path().string();
    // The first element names its type so that the list's type can be deduced; the others then
    // follow as bare braces. The real program counts "yesterday" from the real clock, not from
    // kNowUtcMs, so which batches are listed depends on the day and the test does not look at the
    // rows.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "--archive", archive, "--since", "yesterday"},
          {"show", "1", "--curve", "--format", "json", "--archive", archive},
          {"stats", "--by", "day", "--archive", archive, "--format", "csv"}}) {
        SCOPED_TRACE(args.front());
        const TAnswer answer = Program(args);
        EXPECT_EQ(answer.code, 0);
        // Error lines start with the program's name and a colon; with both streams in one file,
        // its absence shows that no such line was written.
        EXPECT_EQ(answer.output.find("kordavo-batches:"), std::string::npos) << answer.output;
        EXPECT_FALSE(answer.output.empty());
    }
    EXPECT_EQ(testsupport::ReadFile(path()), before);
    const TAnswer help = Program({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* text : {"Usage: kordavo-batches", "list", "show ID", "stats", "--archive PATH", "--curve",
                             "--by G", "WHEN", "Exit codes:"})
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
    const TAnswer version = Program({"--version"});
    EXPECT_EQ(version.output, "kordavo-batches " KORDAVO_VERSION "\n");
}

// An archive in a folder the engineer may not write is read as it is; what
// keeps one from being read is named.
// Output that cannot be written is a fault, whether it goes to standard
// output or to the file -o names (here both on /dev/full, a full disk).
TEST_F(BadInput, OutputThatCannotBeWrittenIsAFault) {
    const std::string archive = path().string();
    const fs::path picture = Place("picture.svg");
    // The link's name ends in .svg, so the command accepts it as a picture file, while what is
    // written through it meets a full disk.
    fs::create_symlink("/dev/full", picture);
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // Also marks the cases whose standard output is redirected below: the loop compares a case's
    // line with this text.
    const std::string full = "cannot write the standard output: No space left on device";
    const Case cases[] = {
        {{"list", "--format", "json"}, full},
        {{"stats", "--format", "csv"}, full},
        {{"plot", "1", "2", "-o", picture.string()}, "cannot write " + picture.string()},
        {{"plot", "1", "--as-chart", "-o", picture.string()}, "cannot write " + picture.string()},
        {{"control", "--result", "t1", "-o", picture.string()}, "cannot write " + picture.string()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        // The shell is there for the redirection, which Program does not offer. The word after the
        // script becomes $0 and the program with its arguments "$@"; exec replaces the shell, so
        // the exit code is the program's own. Standard error is not redirected and still reaches
        // the output file.
        std::vector<std::string> argv = {"sh", "-c", std::string("exec \"$@\"") + (c.line == full ? " >/dev/full" : ""),
                                         "sh", KORDAVO_BATCHES_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.insert(argv.end(), {"--archive", archive});
        const fs::path output = Place("said" + std::to_string(++n));
        const auto code = e2e::WaitExit(e2e::Start(argv, {{"TZ", batchtests::kBerlin}}, output), 20s);
        EXPECT_EQ(code, 1);
        const std::string said = testsupport::ReadFile(output);
        // A search, not equality: the picture cases give the message up to the path and leave open
        // what follows it.
        EXPECT_NE(said.find("kordavo-batches: " + c.line), std::string::npos) << said;
    }
}

TEST_F(BadInput, WhatKeepsAnArchiveFromBeingReadIsNamed) {
    ASSERT_EQ(chmod(Place("").c_str(), 0755), 0);  // the engineer may come in
    const std::string name = path().filename().string();
    // Copies the fixture's archive with the given companion files into a new folder and returns
    // the copy's path. copy_file throws when its source is missing, so the fixture's -wal and -shm
    // must lie beside the archive when they are asked for.
    const auto place = [&](const std::string& folder, std::vector<std::string> suffixes) {
        fs::create_directory(Place(folder));
        for (const std::string& suffix : suffixes)
            fs::copy_file(path().string() + suffix, Place(folder) / (name + suffix));
        return (Place(folder) / name).string();
    };
    // Three archives that must be readable without writing to their folder: the file by itself,
    // with log and index, and with the log but no index.
    const std::string alone = place("alone", {""});
    const std::string beside = place("beside", {"", "-wal", "-shm"});
    const std::string emptyLog = place("empty-log", {"", "-wal"});
    const std::string logged = place("logged", {""});
    // A write-ahead log that holds a change, without its index.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(logged.c_str(), &db), SQLITE_OK);
    int persist = 1;
    // Without this, SQLite deletes the log when the last connection closes, and the case would
    // turn into "alone". It must be set while the connection is open.
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Makes sure that the log really holds something, which is what sets this case apart from
    // "empty-log".
    ASSERT_GT(fs::file_size(logged + "-wal"), 0U);
    // A reader now has to build the index anew, which it cannot do once the folder is closed to
    // writing.
    fs::remove(logged + "-shm");
    // Two ways to be denied: in "secret" the folder can be entered but the file has no
    // permissions, in "shut" the folder itself cannot be entered.
    const std::string secret = place("secret", {""});
    const std::string shut = place("shut", {""});
    struct Case {
        std::string archive;
        int code;
        std::string line;  // empty: the listing
    };
    const Case cases[] = {
        {alone, 0, ""},
        {beside, 0, ""},
        {emptyLog, 0, ""},
        {logged, 1,
         "archive " + logged + ": it is read with its write-ahead log " + logged + "-wal and its index " + logged +
             "-shm, which this user may not open or make there"},
        {secret, 1, "archive " + secret + ": permission denied"},
        {shut, 1, "archive " + shut + ": permission denied"},
        {Place("alone").string(), 1, "archive " + Place("alone").string() + ": is a folder"},
    };
    // Permissions are taken away after the copies and the log are made, since those steps write to
    // the folders. Mode 0555 lets a user list and enter a folder but not create files in it.
    ASSERT_EQ(chmod(secret.c_str(), 0), 0);
    for (const char* folder : {"alone", "beside", "empty-log", "logged", "secret"})
        ASSERT_EQ(chmod(Place(folder).c_str(), 0555), 0);
    ASSERT_EQ(chmod(Place("shut").c_str(), 0), 0);
    // The good archive, read as the tests' own user, gives the text that the readable copies must
    // match. Its heading is checked first, so that an error message cannot serve as the model.
    const std::string listing = Program({"list", "--archive", path().string()}).output;
    ASSERT_EQ(listing.rfind("id  start", 0), 0U) << listing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const TAnswer answer = Program({"list", "--archive", c.archive}, true);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.output, c.line.empty() ? listing : "kordavo-batches: " + c.line + "\n");
    }
    // Reading the archive must not leave an index behind beside it.
    EXPECT_FALSE(fs::exists(alone + "-shm"));
    // The folders need their write permission back so that the temporary folder can be removed
    // with its contents. The file in "secret" can stay at mode 0, as deleting it depends on its
    // folder.
    for (const char* folder : {"alone", "beside", "empty-log", "logged", "secret", "shut"})
        chmod(Place(folder).c_str(), 0755);
}

}  // namespace
