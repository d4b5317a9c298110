// Names on Windows: a name that begins with a backslash stands on the drive
// of the working folder.
#include "toolkit/core/paths.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(PathsWin, RootedNamesStandOnTheWorkingFoldersDrive) {
    testsupport::TempDir dir;
    testsupport::WorkingDir cwd(dir.path());
    const fs::path here = fs::current_path();
    ASSERT_TRUE(here.has_root_name()) << here;
    const fs::path drive = here.root_path();  // "C:\"
    EXPECT_EQ(toolkit::DriveRoot(), drive);
    EXPECT_EQ(toolkit::FullPath("\\mixsys\\consist\\kordavo.ini"), drive / "mixsys" / "consist" / "kordavo.ini");
    EXPECT_EQ(toolkit::FullPath("\\mixsys\\consist\\kordavo.ini", "C:\\plant"),
              fs::path("C:\\plant\\mixsys\\consist\\kordavo.ini"));
    EXPECT_EQ(toolkit::FullPath("data\\kordavo.log"), here / "data" / "kordavo.log");
    EXPECT_EQ(toolkit::FullPath("..\\up\\x.ini"), here.parent_path() / "up" / "x.ini");
    EXPECT_EQ(toolkit::FullPath("D:\\other\\k.ini"), fs::path("D:\\other\\k.ini"));
}

}  // namespace
