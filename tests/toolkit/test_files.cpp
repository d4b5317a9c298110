// Files and folders the instrument makes: fixed modes, no write through a
// link planted in a file's place, one lock holder per folder.
#include "toolkit/core/folderlock.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/wholefile.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// lstat looks at the name itself, so a link would be judged as a link and not by its target. 07777
// drops the file type and keeps the permission bits with setuid, setgid and sticky.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(Files, FixedModesWhateverTheUmask) {
    struct Maker {
        const char* name;
        std::function<void(const fs::path&)> make;
        mode_t mode;
    };
    const Maker makers[] = {
        {"folder", [](const fs::path& p) { EXPECT_TRUE(toolkit::MakeFolder(p)); }, 0755},
        {"appended file", [](const fs::path& p) { EXPECT_TRUE(toolkit::AppendWhole(p, "x")); }, 0644},
        {"file made anew", [](const fs::path& p) { EXPECT_TRUE(toolkit::CreateWhole(p, "x")); }, 0644},
        {"replaced file", [](const fs::path& p) { EXPECT_TRUE(toolkit::ReplaceFile(p, "x")); }, 0644},
        {"INI file",
         [](const fs::path& p) {
             toolkit::TIniFile ini(p);
             ini.WriteInteger("Position", "Left", 1);
             EXPECT_TRUE(ini.UpdateFile());
         },
         0644},
        {"lock file", [](const fs::path& p) { EXPECT_EQ(toolkit::LockForLife(p), toolkit::FolderLock::Held); }, 0644},
    };
    TempDir dir;
    int row = 0;
    // Mask 0 shows up modes left too wide, 077 those merely asked for at creation: 0644 would come
    // out as 0600, 0755 as 0700.
    for (const mode_t umask : {mode_t{0}, mode_t{077}}) {
        // The mask belongs to the whole process, so it is put back after the rows; leaving the
        // loop early would hand it on to later tests.
        const mode_t previous = ::umask(umask);
        for (const Maker& m : makers) {
            SCOPED_TRACE(std::string(m.name) + ", umask " + std::to_string(umask));
            // A new name for each row, so that the maker creates the thing and does not find one
            // whose mode is already set.
            const fs::path p = dir / std::to_string(++row);
            m.make(p);
            EXPECT_EQ(ModeOf(p), m.mode);
        }
        ::umask(previous);
    }
}

// Another user who may write the folder points a name at a file of the
// instrument's user: the instrument's writes must not land in that file.
TEST(Files, NoWriteGoesThroughALinkPlantedInAFilesPlace) {
    TempDir dir;
    const fs::path victim = dir / "victim";
    const fs::path name = dir / "kordavo.log";
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    // Append and lock refuse the link. Making anew succeeds by putting a file of its own in the
    // link's place.
    const Case cases[] = {
        {"append", [&] { EXPECT_FALSE(toolkit::AppendWhole(name, "line\r\n")); }},
        {"make anew",
         [&] {
             EXPECT_TRUE(toolkit::CreateWhole(name, "hyphens\r\n"));
             EXPECT_FALSE(fs::is_symlink(name));
         }},
        {"lock", [&] { EXPECT_EQ(toolkit::LockForLife(name), toolkit::FolderLock::Failed); }},
        {"INI rewrite through the temporary name it used to have",
         [&] {
             fs::remove(name);
             fs::create_symlink(victim, dir / "k.ini.tmp~");
             toolkit::TIniFile ini(dir / "k.ini");
             ini.WriteInteger("Position", "Left", 1);
             EXPECT_TRUE(ini.UpdateFile());
             EXPECT_EQ(testsupport::ReadFile(dir / "k.ini"), "[Position]\r\nLeft=1\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Making anew replaces the link and the last row removes it, so victim and link are laid
        // out again for each row. fs::remove takes away the link itself, not the file it points
        // at.
        testsupport::WriteFile(victim, "the user's own file\n");
        fs::remove(name);
        fs::create_symlink(victim, name);
        c.write();
        EXPECT_EQ(testsupport::ReadFile(victim), "the user's own file\n");
    }
}

// The names in FOLDER.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A replace that fails leaves the folder as it was: the file with its old
// content and no other file beside it. Each in a child, which BREAKIT makes
// fail (a false answer: this child may not).
TEST(Files, AFailedReplaceLeavesNoFileBehind) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path& file)> breakIt;
    };
    const Case cases[] = {
        {"the write cut short",
         [](const fs::path&) {
             testsupport::LimitFileSize(4);
             return true;
         }},
        // The new file is written and named; only the rename fails.
        {"the rename refused: the file is a mount point",
         [](const fs::path& file) {
             return geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    ::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "kordavo.ini";
        testsupport::WriteFile(file, "[Position]\r\nLeft=1\r\n");
        const int answer = testsupport::InChild([&] {
            if (!c.breakIt(file)) return 2;
            return toolkit::ReplaceFile(file, "[Position]\r\nLeft=2\r\n") ? 1 : 0;
        });
        if (answer == 2) {
            if (std::getenv("CI")) ADD_FAILURE() << "cannot mount here";
            else std::printf("skipped: %s needs root\n", c.name);
            continue;
        }
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"kordavo.ini"});
        EXPECT_EQ(testsupport::ReadFile(file), "[Position]\r\nLeft=1\r\n");
    }
}

// The lock is let go when its holder ends, however it ends: no stale lock.
TEST(Files, OneLockHolderAtATime) {
    TempDir dir;
    const fs::path lock = dir / "kordavo.lock";
    // The answer comes back as the child's exit code, hence the casts to int.
    const auto lockInChild = [&] {
        return testsupport::InChild([&] { return static_cast<int>(toolkit::LockForLife(lock)); });
    };
    // This child has ended by the next line, so the lock is free again for the parent.
    EXPECT_EQ(lockInChild(), static_cast<int>(toolkit::FolderLock::Held));
    EXPECT_EQ(toolkit::LockForLife(lock), toolkit::FolderLock::Held);
    EXPECT_EQ(lockInChild(), static_cast<int>(toolkit::FolderLock::Busy));
    // The lock is not re-entrant: asking again in the process that holds it gives Busy.
    EXPECT_EQ(toolkit::LockForLife(lock), toolkit::FolderLock::Busy);
}

// What LockForLife(FILE) answers in a child that loses the race to make
// the file: the child is traced, and at the entry to its exclusive create
// WINNER makes the file first. -1 when the child could not be traced or
// never tried to create the file.
int LockAfterLosingTheRace(const fs::path& file, const std::function<void()>& winner) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::_exit(static_cast<int>(toolkit::LockForLife(file)));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool raced = false;
    int signal = 0;
    while (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) == 0 && ::waitpid(child, &status, 0) == child &&
           WIFSTOPPED(status)) {
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) || WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
        __ptrace_syscall_info info{};
        if (raced || WSTOPSIG(status) != (SIGTRAP | 0x80) ||
            ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0)
            continue;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_openat && (info.entry.args[2] & O_EXCL)) {
            winner();
            raced = true;
        }
    }
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {  // no longer traced: not left stopped
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return raced && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two instruments started together both find no lock file; the one whose
// create comes second opens the file the other made, and takes the lock or
// finds it busy, as it would have with the file there from the start.
TEST(Files, TheLoserOfTheRaceToMakeTheLockFileOpensTheWinners) {
    struct Case {
        const char* name;
        bool winnerLocks;
        toolkit::FolderLock answer;
    };
    const Case cases[] = {
        {"the winner made the file and ended", false, toolkit::FolderLock::Held},
        {"the winner holds the lock", true, toolkit::FolderLock::Busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path lock = dir / "kordavo.lock";
        int winner = -1;
        const int answer = LockAfterLosingTheRace(lock, [&] {
            winner = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (c.winnerLocks) ::flock(winner, LOCK_EX | LOCK_NB);
        });
        ASSERT_GE(winner, 0) << "the child was not seen making the file";
        ::close(winner);
        EXPECT_EQ(answer, static_cast<int>(c.answer));
    }
}

}  // namespace
