#include "toolkit/core/fileidentity.h"

#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The same file keeps its identity while it is written; one renamed over it,
// or removed, does not.
TEST(FileIdentity, SameFileUntilReplacedOrRemoved) {
    testsupport::TempDir dir;
    const fs::path file = dir / "batches.db";
    testsupport::WriteFile(file, "one");
    const auto first = toolkit::IdentityOf(file);
    ASSERT_TRUE(first);
    testsupport::WriteFile(dir / "other", "two");
    EXPECT_NE(toolkit::IdentityOf(dir / "other"), first);
    testsupport::WriteFile(file, "one, longer");
    EXPECT_EQ(toolkit::IdentityOf(file), first);

    testsupport::WriteFile(dir / "fresh", "new");
    fs::rename(dir / "fresh", file);
    const auto replaced = toolkit::IdentityOf(file);
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, first);

    fs::remove(file);
    EXPECT_FALSE(toolkit::IdentityOf(file));
}

}  // namespace
