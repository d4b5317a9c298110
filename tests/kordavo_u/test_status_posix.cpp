// The status handshake on POSIX: a reader that holds the old file, a full
// disk, modes and what is not a file.
#include "statusfixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A reader that has the status file open keeps reading the old status whole:
// the file is replaced, never truncated and written again in place.
TEST_F(Status, ReplacedInOneStep) {
    fs::create_directory(work / "supervisor");
    testsupport::WriteFile(STATUSFILENAME, "[General]\r\nStatus=2\r\n");
    const int reader = ::open(STATUSFILENAME.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(WRITESTATUS(3));
    char seen[64] = {};
    EXPECT_EQ(::pread(reader, seen, sizeof seen - 1, 0), 21);
    ::close(reader);
    EXPECT_STREQ(seen, "[General]\r\nStatus=2\r\n");
    EXPECT_EQ(testsupport::ReadFile(STATUSFILENAME), "[General]\r\nStatus=3\r\n");
}

// The data folder gone, or its disk full: the status still arrives, and
// so does the status line once the log has room again.
TEST_F(Status, DeliveredWhateverBecameOfTheDataFolder) {
    fs::create_directory(work / "supervisor");
    LOGWRITE("a line that makes the log longer than a status file");
    const int full = testsupport::InChild([&] {
        testsupport::LimitFileSize(fs::file_size(LOGFILENAME));  // no room for another log line
        return WRITESTATUS(3) ? 1 : 0;
    });
    EXPECT_EQ(full, 1);
    EXPECT_EQ(testsupport::ReadFile(STATUSFILENAME), "[General]\r\nStatus=3\r\n");

    fs::remove_all(work / "data");
    EXPECT_TRUE(WRITESTATUS(4));
    EXPECT_EQ(testsupport::ReadFile(STATUSFILENAME), "[General]\r\nStatus=4\r\n");
    EXPECT_FALSE(fs::exists(work / "data"));
}

// A new status file gets mode 0644 whatever the umask; an existing one
// keeps its mode; a folder where the file belongs is left alone.
TEST_F(Status, ModesAndWhatIsNotAFile) {
    fs::create_directory(work / "supervisor");
    const mode_t umask = ::umask(0);
    EXPECT_TRUE(WRITESTATUS(1));
    struct stat st {};
    ASSERT_EQ(::stat(STATUSFILENAME.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    ::chmod(STATUSFILENAME.c_str(), 0600);
    EXPECT_TRUE(WRITESTATUS(2));
    ASSERT_EQ(::stat(STATUSFILENAME.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ::umask(umask);

    fs::remove(STATUSFILENAME);
    fs::create_directory(STATUSFILENAME);
    EXPECT_FALSE(WRITESTATUS(3));
    EXPECT_TRUE(fs::is_directory(STATUSFILENAME));
    EXPECT_EQ(Supervisor(), std::vector<std::string>{"status.ini"});
}

}  // namespace
