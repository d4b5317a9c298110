// Files and folders the instrument makes: fixed modes, no write through a
// link planted in a file's place, one lock holder per folder.
#include "toolkit/core/folderlock.h"
#include "toolkit/core/inifile.h"
#include "toolkit/core/wholefile.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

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

}  // namespace
