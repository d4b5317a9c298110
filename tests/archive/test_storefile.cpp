// The archive's file: made, moved aside when damaged, refused when it is not
// one this program can read.
#include "archive/store.h"
#include "records.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <regex>

using namespace archive;
using namespace archivetest;
namespace fs = std::filesystem;

namespace {

// Holds a folder and a path but no open store, because the tests decide what lies at the path
// before the archive is opened.
class StoreFile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path file = dir / "batches.db";

    // Sorted because a directory is listed in no fixed order. Side files that SQLite puts next to
    // the database are included, so equal lists before and after show that nothing was added or
    // moved.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The message OPEN throws for the file, "" when it opens.
    template <typename Open>
    std::string Refusal(Open open) {
        // Only a TArchiveError counts as a refusal; another exception leaves this method and fails
        // the test.
        try {
            open(file);
        } catch (const TArchiveError& e) {
            return e.what();
        }
        return "";
    }
    // An archive of a few batches with their curves, closed.
    void MakeArchive(int batches) {
        // The store closes on return, so the caller can then cut, lock or read the file.
        auto store = TStore::OpenForWriting(file);
        for (int id = 1; id <= batches; ++id) store->Save(FullRecord(id, kNowMs + id, 600));
    }
    // Opens FILE for writing where it is damaged: it is moved aside whole
    // and a new archive made in its place.
    void ExpectMovedAside(const std::string& damaged) {
        TOpenNotes notes;
        auto store = TStore::OpenForWriting(file, &notes);
        const std::string aside = notes.movedAside;
        EXPECT_TRUE(std::regex_match(aside, std::regex(file.string() + R"(\.corrupt-\d{8}-\d{6})"))) << aside;
        // The damaged file must survive byte for byte under its new name, while the new archive
        // starts again from last id 0.
        EXPECT_EQ(testsupport::ReadFile(aside), damaged);
        EXPECT_EQ(store->LastId(), 0);
        store->Save(FullRecord(1, kNowMs));
        EXPECT_EQ(store->Batch(1, true), FullRecord(1, kNowMs));
        store.reset();
        EXPECT_EQ(TStore::OpenForReading(file)->LastId(), 1);
    }
};

TEST_F(StoreFile, JunkIsMovedAsideAndANewArchiveMade) {
    std::string junk(10000, '\0');
    // The bytes start 3, 10, 17 and wrap at 256, so the file lacks the header text that SQLite
    // databases begin with.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = char(i * 7 + 3);
    testsupport::WriteFile(file, junk);
    ExpectMovedAside(junk);
}

TEST_F(StoreFile, AnArchiveCutMidPageIsMovedAside) {
    MakeArchive(20);
    const auto size = fs::file_size(file);
    ASSERT_GT(size, 20 * 4096u);
    // Half of a whole number of 4096-byte pages is a multiple of 2048, so with 1000 added the cut
    // can't fall on a page boundary. The start of the file is left intact.
    fs::resize_file(file, size / 2 + 1000);
    ExpectMovedAside(testsupport::ReadFile(file));
}

TEST_F(StoreFile, ALockedArchiveIsRefusedNotMovedAside) {
    MakeArchive(2);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // In write-ahead mode an exclusive transaction alone still lets others read; together with the
    // exclusive locking mode it shuts readers out too.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Taken after the lock, so files the other connection made count as already there.
    const auto names = Names();
    TOpenNotes notes;
    const std::string why = Refusal([&](const fs::path& f) { TStore::OpenForWriting(f, &notes); });
    EXPECT_NE(why.find("locked by another program"), std::string::npos) << why;
    const std::string whyReading = Refusal(TStore::OpenForReading);
    EXPECT_NE(whyReading.find("locked by another program"), std::string::npos) << whyReading;
    EXPECT_EQ(notes.movedAside, "");
    EXPECT_EQ(Names(), names);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(TStore::OpenForWriting(file)->LastId(), 2);
}

// After a downgrade: the newer file is read by no one and written by no one;
// the instrument keeps its batches in a file of its own beside it, with ids
// that go on from the newer file's.
TEST_F(StoreFile, ANewerSchemaIsLeftAloneAndTheBatchesKeptBesideIt) {
    MakeArchive(4);
    {
        auto store = TStore::OpenForWriting(file);
        // Raising the stored version by one is enough to make the file count as newer. The block
        // closes the store, so the bytes read next are final.
        const std::string newer = "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1);
        ASSERT_EQ(sqlite3_exec(store->Handle(), newer.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const std::string before = testsupport::ReadFile(file);
    const auto names = Names();
    const std::string why = Refusal(TStore::OpenForReading);
    EXPECT_NE(why.find(file.string()), std::string::npos) << why;
    EXPECT_NE(why.find("schema version " + std::to_string(kSchemaVersion + 1)), std::string::npos) << why;

    const fs::path own = dir / ("batches.schema" + std::to_string(kSchemaVersion) + ".db");
    EXPECT_EQ(OwnSchemaPath(file), own);
    // The first run makes the file and saves batch 5, the second opens it again and saves 6. Both
    // report 4 as the newer file's last id, the number the new ids go on from.
    for (int run = 0; run < 2; ++run) {  // made once, then written again
        TOpenNotes notes;
        auto store = TStore::OpenForWriting(file, &notes);
        EXPECT_EQ(store->Path(), own);
        EXPECT_EQ(notes.newer, file);
        EXPECT_EQ(notes.newerLastId, 4);
        store->Save(FullRecord(5 + run, kNowMs));
    }
    EXPECT_EQ(testsupport::ReadFile(file), before);
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(TStore::OpenForReading(own)->Batch(6, true), FullRecord(6, kNowMs));
    EXPECT_EQ(TStore::OpenForReading(own)->LastId(), 6);
    try {
        TStore::OpenForReading(file);
        ADD_FAILURE() << "read a newer schema";
    } catch (const TArchiveError& e) {
        // The error carries the version as a number too, so a caller need not take it from the
        // text.
        EXPECT_EQ(e.newerSchema, kSchemaVersion + 1);
    }
}

TEST_F(StoreFile, MadeWithItsFolderReadableByAllWritableByItsOwner) {
    // Under this mask newly made files get at most 0600 and folders 0700, so 0644 and 0755 can
    // only come from modes set in spite of it. The old mask is put back because it belongs to the
    // whole process.
    const mode_t umask = ::umask(077);
    file = dir / "data" / "archive" / "batches.db";
    TStore::OpenForWriting(file)->Save(FullRecord(1, kNowMs));
    ::umask(umask);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// The check at opening is of the archive alone: checking every schema would
// open SQLite's temporary database too, whose page cache the connection
// would then keep for as long as it writes.
TEST_F(StoreFile, TheCheckAtOpeningLeavesNoTemporaryDatabaseOpen) {
    MakeArchive(3);
    auto store = TStore::OpenForWriting(file, nullptr, true);
    std::vector<std::string> open;
    sqlite3_stmt* s = nullptr;
    // Each row describes one open database, with its name in column 1; a temporary one would be
    // listed as temp.
    ASSERT_EQ(sqlite3_prepare_v2(store->Handle(), "PRAGMA database_list", -1, &s, nullptr), SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW) open.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    sqlite3_finalize(s);
    EXPECT_EQ(open, std::vector<std::string>{"main"});
}

TEST_F(StoreFile, ReadingNeverMakesAFile) {
    const std::string why = Refusal(TStore::OpenForReading);
    EXPECT_EQ(why, "archive " + file.string() + ": no such file");
    EXPECT_EQ(Names(), std::vector<std::string>{});
    // The folder is missing too, and the empty listing shows that it was not made either.
    file = dir / "missing" / "batches.db";
    EXPECT_NE(Refusal(TStore::OpenForReading), "");
    EXPECT_EQ(Names(), std::vector<std::string>{});
    // Nor beside an archive the instrument has closed.
    file = dir / "batches.db";
    MakeArchive(3);
    const auto names = Names();
    TStore::OpenForReading(file)->List({});
    EXPECT_EQ(Names(), names);
}

TEST_F(StoreFile, ReadingRefusesWhatIsNotAnArchive) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"an empty file", [&] { testsupport::WriteFile(file, ""); }, "not a batch archive"},
        {"text", [&] { testsupport::WriteFile(file, "id,start\r\n1,2026-12-16\r\n"); }, "not an archive, or damaged"},
        {"another SQLite database",
         [&] {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             // Being a sound SQLite file with a version number set is not enough to pass for an
             // archive.
             sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 1", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "not a batch archive"},
        {"a folder", [&] { fs::create_directory(file); }, "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so whatever the one before left there goes first; removing a
        // path that does not exist is no error.
        fs::remove_all(file);
        c.make();
        const std::string before = fs::is_regular_file(file) ? testsupport::ReadFile(file) : "";
        const std::string why = Refusal(TStore::OpenForReading);
        EXPECT_EQ(why.rfind("archive " + file.string() + ": ", 0), 0u) << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(testsupport::ReadFile(file), before);
        }
        // Unlike opening for writing, reading moves nothing aside: the refused file keeps its name
        // and has nothing beside it.
        EXPECT_EQ(Names(), std::vector<std::string>{"batches.db"});
    }
}

TEST_F(StoreFile, AReaderCannotWrite) {
    MakeArchive(2);
    // Batch 3 is still running, so MarkInterrupted would have something to change; its outcome at
    // the end shows that the refused call left it as it was.
    TStore::OpenForWriting(file)->Save(BareRecord(3, kNowMs));
    auto reader = TStore::OpenForReading(file);
    EXPECT_THROW(reader->Save(FullRecord(4, kNowMs)), TArchiveError);
    EXPECT_THROW(reader->MarkInterrupted(), TArchiveError);
    EXPECT_EQ(reader->LastId(), 3);
    EXPECT_EQ(reader->Batch(3, false)->outcome, Outcome::Running);
}

}  // namespace
