// INI files on POSIX: modes, owners, links, pipes and devices, and what
// the rewrite asks of the disk.
#include "toolkit/core/inifile.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using toolkit::TIniFile;
namespace fs = std::filesystem;

// The file whose reads fail after the first: its identity, 0 for none.
static ino_t failingFile = 0;
static dev_t failingDevice = 0;
static int failingReads = 0;  // reads of it so far

// Every read of this program comes here first: a read of the failing file
// after its first reports an I/O error, as a disk failing under it does.
extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    struct stat st {};
    if (failingFile != 0 && fstat(fd, &st) == 0 && st.st_ino == failingFile && st.st_dev == failingDevice &&
        failingReads++ > 0) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size);
}

// What was asked of the disk while recording, in order: "sync <inode>" for
// an fsync, "rename <inode>" for a rename of the file with that inode.
static bool recording = false;
static std::vector<std::string> diskCalls;

static std::string InodeOf(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? std::to_string(st.st_ino) : "?";
}

extern "C" int fsync(int fd) {
    using Sync = int (*)(int);
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    if (recording) diskCalls.push_back("sync " + InodeOf(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    struct stat st {};
    if (recording) diskCalls.push_back("rename " + (stat(from, &st) == 0 ? std::to_string(st.st_ino) : "?"));
    return real(from, to);
}

namespace {

TIniFile IniWith(const TempDir& dir, const std::string& text) {
    WriteFile(dir / "x.ini", text);
    return TIniFile(dir / "x.ini");
}

// A rewrite lands in the file the name stands for, keeps what the file's
// owner gave it, and leaves alone what it may not or cannot replace whole.
TEST(IniWrite, RewriteReplacesOnlyWhatItMay) {
    const std::string before = "[General]\r\nStatusFilePath=status.ini\r\n[Position]\r\nLeft=5\r\n";
    const std::string after = "[General]\r\nStatusFilePath=status.ini\r\n[Position]\r\nLeft=300\r\n";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const bool root = geteuid() == 0;
    const uid_t owner = root ? nobody->pw_uid : geteuid();

    struct Case {
        const char* name;
        // Lays out the folder; answers the name the rewrite goes through.
        std::function<fs::path(const fs::path& folder)> prepare;
        // Run in a child after this (false: it could not be arranged).
        std::function<bool()> child;
        bool written;
        std::function<void(const fs::path& folder)> check;
    };
    const Case cases[] = {
        {"unreadable for the writer, who may write it",
         [&](const fs::path& f) {
             WriteFile(f / "k.ini", before);
             fs::permissions(f, fs::perms::all);
             if (root) {
                 EXPECT_EQ(chown((f / "k.ini").c_str(), owner, nobody->pw_gid), 0);
             }
             fs::permissions(f / "k.ini", fs::perms::owner_write);
             return f / "k.ini";
         },
         testsupport::BecomeNobody, false,
         [&](const fs::path& f) {
             fs::permissions(f / "k.ini", fs::perms::owner_read | fs::perms::owner_write);
             EXPECT_EQ(ReadFile(f / "k.ini"), before);
         }},
        {"a symbolic link",
         [&](const fs::path& f) {
             fs::create_directory(f / "real");
             WriteFile(f / "real" / "k.ini", before);
             fs::create_symlink("real/k.ini", f / "k.ini");
             return f / "k.ini";
         },
         nullptr, true,
         [&](const fs::path& f) {
             EXPECT_TRUE(fs::is_symlink(f / "k.ini"));
             EXPECT_EQ(ReadFile(f / "real" / "k.ini"), after);
         }},
        {"mode 0600 of another owner",
         [&](const fs::path& f) {
             WriteFile(f / "k.ini", before);
             if (root) {
                 EXPECT_EQ(chown((f / "k.ini").c_str(), owner, nobody->pw_gid), 0);
             }
             fs::permissions(f / "k.ini", fs::perms::owner_read | fs::perms::owner_write);
             return f / "k.ini";
         },
         nullptr, true,
         [&](const fs::path& f) {
             struct stat st {};
             ASSERT_EQ(stat((f / "k.ini").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0600u);
             EXPECT_EQ(st.st_uid, owner);
             EXPECT_EQ(ReadFile(f / "k.ini"), after);
         }},
        {"read-only",
         [&](const fs::path& f) {
             WriteFile(f / "k.ini", before);
             fs::permissions(f / "k.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return f / "k.ini";
         },
         nullptr, false, [&](const fs::path& f) { EXPECT_EQ(ReadFile(f / "k.ini"), before); }},
        {"disk full",
         [&](const fs::path& f) {
             WriteFile(f / "k.ini", before);
             return f / "k.ini";
         },
         [] {
             testsupport::LimitFileSize(10);
             return true;
         },
         false, [&](const fs::path& f) { EXPECT_EQ(ReadFile(f / "k.ini"), before); }},
        {"of another owner, mode 0666, rewritten by a user who may not give it back",
         [&](const fs::path& f) {
             WriteFile(f / "k.ini", before);
             fs::permissions(f, fs::perms::all);
             fs::permissions(f / "k.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::group_write | fs::perms::others_read |
                                              fs::perms::others_write);
             return f / "k.ini";
         },
         testsupport::BecomeNobody, true,
         [&](const fs::path& f) {
             struct stat st {};
             ASSERT_EQ(stat((f / "k.ini").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0666u);
             EXPECT_EQ(ReadFile(f / "k.ini"), after);
         }},
        {"made new, under a narrow umask", [&](const fs::path& f) { return f / "k.ini"; },
         [] {
             ::umask(077);
             return true;
         },
         true,
         [&](const fs::path& f) {
             struct stat st {};
             ASSERT_EQ(stat((f / "k.ini").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0644u);
             EXPECT_EQ(ReadFile(f / "k.ini"), "[Position]\r\nLeft=300\r\n");
         }},
        {"a pipe",
         [&](const fs::path& f) {
             EXPECT_EQ(mkfifo((f / "k.ini").c_str(), 0644), 0);
             return f / "k.ini";
         },
         nullptr, false, [&](const fs::path& f) { EXPECT_TRUE(fs::is_fifo(f / "k.ini")); }},
    };

    TempDir dir;
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / std::to_string(++row);
        fs::create_directory(folder);
        const fs::path name = c.prepare(folder);
        const auto rewrite = [&] {
            TIniFile ini(name);
            ini.WriteInteger("Position", "Left", 300);
            return ini.UpdateFile() ? 1 : 0;
        };
        const int result = c.child ? testsupport::InChild([&] { return c.child() ? rewrite() : 2; }) : rewrite();
        EXPECT_EQ(result, c.written ? 1 : 0);
        c.check(folder);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".tmp~") << entry.path();
    }
}

// A read that fails part-way is no file: nothing read is used, and the
// file is never rewritten from the part that was read.
TEST(IniRead, AReadThatFailsPartWayIsAnErrorNeverAShorterFile) {
    TempDir dir;
    std::string text = "[Position]\r\nLeft=5\r\n[Other]\r\n";
    for (int i = 0; text.size() < 3 * 4096; ++i) text += "Key" + std::to_string(i) + "=value\r\n";
    text += "[General]\r\nStatusFilePath=status.ini\r\n";
    WriteFile(dir / "x.ini", text);
    struct stat st {};
    ASSERT_EQ(stat((dir / "x.ini").c_str(), &st), 0);
    failingFile = st.st_ino;
    failingDevice = st.st_dev;
    failingReads = 0;
    TIniFile ini(dir / "x.ini");
    failingFile = 0;
    EXPECT_GT(failingReads, 1);  // it did fail part-way
    EXPECT_FALSE(ini.Loaded());
    EXPECT_TRUE(ini.Unreadable());
    EXPECT_EQ(ini.ReadInteger("Position", "Left", 100), 100);
    ini.WriteInteger("Position", "Left", 300);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_EQ(ReadFile(dir / "x.ini"), text);
}

// A key put out of use with a leading ';' is no key, inside a section as
// outside; and only a regular file is read: a device where the file
// belongs (one that never ends would hang the reader) is unreadable.
TEST(IniRead, CommentedKeysAndDevicesAreNotRead) {
    TempDir dir;
    TIniFile ini = IniWith(dir, "[General]\r\n;StatusFilePath=old.ini\r\n  ; Left=1\r\nLeft=2\r\n");
    EXPECT_EQ(ini.ReadString("General", "StatusFilePath", "none"), "none");
    EXPECT_EQ(ini.ReadString("General", ";StatusFilePath", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("General", "Left", 0), 2);
    TIniFile device("/dev/null");
    EXPECT_TRUE(device.Unreadable());
    EXPECT_FALSE(device.Loaded());
}

// A rewrite is on the disk before it takes the file's name, and the new
// name is on the disk before the rewrite counts as done: the new file's
// data is synced, then renamed over the old one, then the folder synced.
TEST(IniWrite, ARewriteReachesTheDiskBeforeItsRename) {
    TempDir dir;
    TIniFile ini = IniWith(dir, "[Position]\r\nLeft=5\r\n");
    ini.WriteInteger("Position", "Left", 300);
    diskCalls.clear();
    recording = true;
    const bool written = ini.UpdateFile();
    recording = false;
    ASSERT_TRUE(written);
    struct stat file {
    }, folder{};
    ASSERT_EQ(stat((dir / "x.ini").c_str(), &file), 0);
    ASSERT_EQ(stat(dir.path().c_str(), &folder), 0);
    const auto at = [&](const std::string& call) {
        return std::find(diskCalls.begin(), diskCalls.end(), call) - diskCalls.begin();
    };
    const auto renamed = at("rename " + std::to_string(file.st_ino));
    ASSERT_LT(renamed, static_cast<long>(diskCalls.size()));
    EXPECT_LT(at("sync " + std::to_string(file.st_ino)), renamed);
    const auto folderSynced =
        std::find(diskCalls.begin() + renamed, diskCalls.end(), "sync " + std::to_string(folder.st_ino));
    EXPECT_NE(folderSynced, diskCalls.end());
}

}  // namespace
