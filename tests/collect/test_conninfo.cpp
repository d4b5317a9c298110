// The connection settings file: read with the reason it cannot be, and a
// password in it that others may read told apart.
#include "plantdb/conninfo.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>

namespace {

// Reading has to fail for a path that does not exist and for the test's own folder, and the text
// after the path is what tells the two apart.
TEST(ConnInfo, WhatCannotBeReadIsNamedWithItsReason) {
    testsupport::TempDir dir;
    for (const auto& [path, why] : {std::pair{dir / "missing", std::string("No such file or directory")},
                                    std::pair{dir.path(), std::string("it is a folder")}}) {
        SCOPED_TRACE(path.string());
        try {
            plantdb::ReadConnInfo(path);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            // The whole message is compared, path included, so a change of wording in ReadConnInfo
            // fails here.
            EXPECT_EQ(std::string(e.what()), "cannot read the connection settings in " + path.string() + ": " + why);
        }
    }
}

// Exposure takes both a password in the text and a read bit for group or others: 0640 and 0604
// each set just one of these. The port in "db:5432" comes after the '@' and is no password.
TEST(ConnInfo, APasswordOthersMayReadIsToldApart) {
    testsupport::TempDir dir;
    struct Case {
        const char* text;
        mode_t mode;
        bool exposed;
    } const cases[] = {
        {"# the server\nhost=db\n  password=secret\n", 0644, true},
        {"host=db password=secret", 0640, true},
        {"postgresql://collect:secret@db/kordavo", 0604, true},
        {"host=db password=secret", 0600, false},
        {"host=db user=collect", 0644, false},
        {"postgresql://collect@db:5432/kordavo", 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file = dir / "conninfo";
        testsupport::WriteFile(file, c.text);
        // The mode is set after each write, since all cases reuse one file and a new file's mode
        // depends on the umask.
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const plantdb::TConnInfo info = plantdb::ReadConnInfo(file);
        // The reported mode is the permission bits alone, 0640 for the second case, without the
        // file type bits that stat adds.
        EXPECT_EQ(info.exposedMode, c.exposed ? std::optional<unsigned>(c.mode) : std::nullopt);
    }
    // Comment, CR and indentation go, and the remaining lines are joined by one space.
    testsupport::WriteFile(dir / "conninfo", "# the server\nhost=db\r\n  port=5433\n");
    EXPECT_EQ(plantdb::ConnInfo(dir / "conninfo"), "host=db port=5433");
}

}  // namespace
