/*
 * Checks how FullPath makes absolute paths from backslashed names: relative ones hang from the
 * working folder, with .. folded away, and rooted ones from the root passed in, or from / when
 * none is.
 */
#include "toolkit/core/paths.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, RelativeRootedAndBackslashedNames) {
    testsupport::TempDir dir;
    testsupport::WorkingDir cwd(dir.path());
    // Read back after the change of folder, so that links in the temporary path are already
    // resolved.
    const auto here = std::filesystem::current_path();
    EXPECT_EQ(toolkit::FullPath("data\\kordavo.log"), here / "data" / "kordavo.log");
    EXPECT_EQ(toolkit::FullPath("status.ini"), here / "status.ini");
    EXPECT_EQ(toolkit::FullPath("..\\up\\x.ini"), (here.parent_path() / "up" / "x.ini"));
    EXPECT_EQ(toolkit::FullPath("\\mixsys\\consist\\kordavo.ini", "/tmp/root"),
              std::filesystem::path("/tmp/root/mixsys/consist/kordavo.ini"));
    EXPECT_EQ(toolkit::FullPath("\\mixsys\\consist\\kordavo.ini"),
              std::filesystem::path("/mixsys/consist/kordavo.ini"));
    EXPECT_EQ(toolkit::DriveRoot(), std::filesystem::path("/"));
}

}  // namespace
