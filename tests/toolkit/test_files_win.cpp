// Files on Windows: bytes as given (no text-mode line ends), the read-only
// attribute and folders respected, devices never read, one lock holder.
#include "toolkit/core/folderlock.h"
#include "toolkit/core/wholefile.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <windows.h>
// The system's ReplaceFile (a macro for ReplaceFileA) is not the one meant here.
#undef ReplaceFile

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

bool NoTemporaryLeft(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().string().back() == '~') return false;
    return true;
}

TEST(FilesWin, WritesKeepTheBytesAsGiven) {
    TempDir dir;
    const fs::path log = dir / "kordavo.log";
    ASSERT_TRUE(toolkit::CreateWhole(log, "---\r\n"));
    ASSERT_TRUE(toolkit::AppendWhole(log, "1 - a\nb\r\n"));
    EXPECT_EQ(ReadFile(log), "---\r\n1 - a\nb\r\n");
    ASSERT_TRUE(toolkit::CreateWhole(log, "x\n"));
    EXPECT_EQ(ReadFile(log), "x\n");
    std::string bytes;
    EXPECT_EQ(toolkit::ReadWhole(log, bytes), toolkit::ReadOutcome::Read);
    EXPECT_EQ(bytes, "x\n");
}

TEST(FilesWin, ReplaceTakesOnlyWhatItMay) {
    const std::string before = "[Position]\r\nLeft=5\r\n";
    const std::string after = "[Position]\r\nLeft=300\r\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> prepare;
        bool replaced;
        std::string content;  // what the file holds afterwards
    };
    const Case cases[] = {
        {"an existing file", [&](const fs::path& f) { WriteFile(f, before); }, true, after},
        {"made new", [](const fs::path&) {}, true, after},
        {"read-only",
         [&](const fs::path& f) {
             WriteFile(f, before);
             SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         false, before},
    };
    TempDir dir;
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / std::to_string(++row);
        fs::create_directory(folder);
        const fs::path file = folder / "k.ini";
        c.prepare(file);
        EXPECT_EQ(toolkit::ReplaceFile(file, after), c.replaced);
        EXPECT_EQ(ReadFile(file), c.content);
        EXPECT_TRUE(NoTemporaryLeft(folder));
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::create_directory(dir / "folder.ini");
    EXPECT_FALSE(toolkit::ReplaceFile(dir / "folder.ini", after));
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
    EXPECT_FALSE(toolkit::ReplaceFile(dir / "missing" / "k.ini", after));
    EXPECT_TRUE(NoTemporaryLeft(dir.path()));
}

TEST(FilesWin, OnlyFilesAreRead) {
    TempDir dir;
    fs::create_directory(dir / "folder.ini");
    std::string bytes;
    EXPECT_EQ(toolkit::ReadWhole(dir / "none.ini", bytes), toolkit::ReadOutcome::Missing);
    EXPECT_EQ(toolkit::ReadWhole(dir / "folder.ini", bytes), toolkit::ReadOutcome::Failed);
    EXPECT_EQ(toolkit::ReadWhole("NUL", bytes), toolkit::ReadOutcome::Failed);
    EXPECT_EQ(bytes, "");
}

// The lock peer in a process of its own: its FolderLock.
int LockInAnotherProcess(const fs::path& lock) {
    return testsupport::RunBeside(L"lockpeer.exe", L"\"" + lock.wstring() + L"\"");
}

// One holder at a time, let go when its process ends. A lock belongs to its
// handle: a second taker in the same process is refused as another
// process is.
TEST(FilesWin, OneLockHolderAtATime) {
    TempDir dir;
    const fs::path lock = dir / "kordavo.lock";
    EXPECT_EQ(LockInAnotherProcess(lock), static_cast<int>(toolkit::FolderLock::Held));
    EXPECT_EQ(toolkit::LockForLife(lock), toolkit::FolderLock::Held);
    EXPECT_EQ(LockInAnotherProcess(lock), static_cast<int>(toolkit::FolderLock::Busy));
    EXPECT_EQ(toolkit::LockForLife(lock), toolkit::FolderLock::Busy);
    EXPECT_EQ(toolkit::LockForLife(dir / "missing" / "kordavo.lock"), toolkit::FolderLock::Failed);
}

}  // namespace
