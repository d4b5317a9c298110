// kordavo-batches list and stats on the plant-wide database: the same output
// as on an instrument's archive, a client column added to the listing.
#include "archive/recordjson.h"
#include "archive/store.h"
#include "plantdb/conninfo.h"
#include "plantdb/pgstore.h"
#include "tests/batches/fixture.h"
#include "tests/e2e/process.h"
#include "tests/support/postgres.h"
#include "tools/batches/commands.h"
#include "tools/batches/database.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <sstream>

namespace {

// The command table's functions paired with their verbs: the first two read the instrument's
// archive, the OnDatabase pair reads PostgreSQL and needs --database. Tests name a verb by kList
// or kStats, and Database() picks the counterpart, so one set of words can run on both sides and
// the two outputs be compared.
constexpr batches::TRun kList{"list", batches::RunList};
constexpr batches::TRun kStats{"stats", batches::RunStats};
constexpr batches::TRun kListOnDatabase{"list", batches::RunListOnDatabase};
constexpr batches::TRun kStatsOnDatabase{"stats", batches::RunStatsOnDatabase};

// Holds the same batches twice: the base class keeps the archive that Run, Add and path() work on,
// and this class adds a database, filled only by what a test saves. A test that adds a batch to
// one side must add it to the other, or keep it out by a filter, before it compares outputs.
class BatchesFromDatabase : public batchtests::FixtureArchive {
protected:
    // Runs after all members are initialised, so the server is up and the path is known. The
    // settings file opens with a # line, so the tests that use it also show that such a line is
    // skipped. Migrate makes the tables and must come before the first Save.
    BatchesFromDatabase() {
        testsupport::WriteFile(conninfo_, "# the test's own server\n" + postgres_.ConnInfo() + "\n");
        store_.Migrate();
    }
    // The fixture's batches as CLIENT published them.
    void Collect(const std::string& client) {
        // A batch is kept by client and id, so collecting the same fixture under two clients gives
        // two sets of batches, not one.
        for (const archive::TBatchRecord& r : batchtests::FixtureRecords()) store_.Save({client, r});
    }
    // COMMAND (list or stats) over the database, as kordavo-batches-database runs it.
    batchtests::TRun Database(const batches::TRun& verb, std::vector<std::string> words) const {
        // WORDS is a copy: the caller's list stays without --database and can go to the archive
        // run as it is.
        words.insert(words.end(), {"--database", conninfo_.string()});
        // The verb is told by its address, not by its name, so pass kList or kStats themselves; a
        // copy of kList would run stats.
        return Run(&verb == &kList ? kListOnDatabase : kStatsOnDatabase, words);
    }

    // Declared before store_, which connects as it is initialised. Members are destroyed in
    // reverse, so the store closes its connection before the server goes. dir_ stands before
    // conninfo_ for the same reason.
    testsupport::TPostgres postgres_;
    testsupport::TempDir dir_;
    std::filesystem::path conninfo_ = dir_ / "conninfo";
    plantdb::TPgStore store_{postgres_.ConnInfo()};
};

// TEXT's lines, each without its LF.
std::vector<std::string> CsvLines(const std::string& text) {
    // An LF at the end of TEXT gives no empty last line, and empty TEXT gives no lines at all; a
    // caller that takes the header at index 0 needs output to be there.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(BatchesFromDatabase, StatsAreTheArchivesOwn) {
    Collect("mixer-a");
    // The first element is written as a full vector because the loop's list takes its type from
    // it. In SQL's LIKE an underscore stands for any one character, so "1_" shows whether the
    // database takes it as literally as the archive does.
    for (const std::vector<std::string>& words : {std::vector<std::string>{},
                                                  {"--by", "recipe"},
                                                  {"--by", "class"},
                                                  {"--by", "order"},
                                                  {"--by", "day"},
                                                  {"--by", "week"},
                                                  {"--by", "month"},
                                                  {"--by", "shift"},
                                                  {"--by", "shift", "--shifts", "07:30,19:30"},
                                                  {"--by", "recipe", "--since", "2026-12-16"},
                                                  {"--recipe", "r1"},
                                                  {"--recipe", "R1", "--exact"},
                                                  {"--order", "1_"},
                                                  {"--class", "1"},
                                                  {"--outcome", "mixer off"},
                                                  {"--above", "--by", "class"},
                                                  {"--order", "4711", "--until", "2026-12-15 14:30"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        for (const char* format : {"csv", "table"}) {
            std::vector<std::string> all = words;
            all.insert(all.end(), {"--format", format});
            // Both runs get identical words, and the whole text is compared, so column order,
            // rounding and the order of groups count too.
            const batchtests::TRun archive = Run(kStats, all), database = Database(kStats, all);
            EXPECT_EQ(database.code, 0) << database.err;
            EXPECT_EQ(database.out, archive.out);
        }
    }
}

// Discharged as the archive counts it: every batch that saw a discharge,
// whatever ended its record.
TEST_F(BatchesFromDatabase, DischargedCountsEveryBatchThatSawADischarge) {
    using enum archive::Outcome;
    // The flag says whether the batch has a T2. Three cases have one, under three different
    // outcomes; ChartFull appears both with and without it, so counting by outcome alone would
    // give a wrong sum.
    const std::vector<std::pair<archive::Outcome, bool>> cases = {
        {Discharged, true}, {ChartFull, true}, {MixerOff, true}, {ChartFull, false}, {EndedWithoutDischarge, false}};
    int64_t id = 0, discharged = 0;
    for (const auto& [outcome, t2] : cases) {
        archive::TBatchRecord r = batchtests::FixtureRecords().front();
        // A new id for each case: a second record under the same client, id and revision would
        // change nothing in the database and four cases would be lost.
        r.id = ++id;
        r.outcome = outcome;
        // Cleared first, since the copied fixture record may bring a T2 of its own; only the case
        // decides.
        r.results[archive::T2].reset();
        if (t2) r.results[archive::T2] = archive::TResult{"70°/24s", 70, 24, true};
        store_.Save({"mixer-b", r});
        discharged += archive::Discharged(r) ? 1 : 0;
    }
    // Pins the archive's own rule to 3, so that the next check cannot pass because both sides are
    // wrong in the same way.
    ASSERT_EQ(discharged, 3);
    EXPECT_EQ(store_.Stats({}, archive::GroupBy::All).at(0).discharged, discharged);
}

// A batch above its threshold in any result, not only in its last one.
TEST_F(BatchesFromDatabase, StatsCountABatchAboveWhereverItsResultIs) {
    for (const archive::TBatchRecord& r : batchtests::AboveRecords()) {
        Add(r);
        store_.Save({"mixer-a", r});
    }
    // The archive also holds the fixture's batches of the 15th and 16th, which this test never
    // collects. Starting at the 17th leaves only the records added above on both sides.
    const std::vector<std::string> words = {"--since", "2026-12-17", "--by", "order", "--format", "csv"};
    const batchtests::TRun archive = Run(kStats, words), database = Database(kStats, words);
    EXPECT_EQ(database.code, 0) << database.err;
    EXPECT_EQ(database.out, archive.out);
}

// Either store through the one interface: the same batches, statistics and
// curves; the database's under their client, the archive's under none.
TEST_F(BatchesFromDatabase, BothStoresAnswerTheOneInterfaceAlike) {
    Collect("mixer-a");
    const auto own = archive::TStore::OpenForReading(path());
    struct Case {
        archive::TBatchSource& source;
        std::string client;
    };
    // An empty client stands for the archive and is also what the loop expects NamesClients to
    // deny. The cases hold references, so own must live as long as they do.
    const Case cases[] = {{*own, ""}, {store_, "mixer-a"}};
    archive::TFilter r12;
    r12.recipe = "R12";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_EQ(c.source.NamesClients(), !c.client.empty());
        std::vector<std::string> listed;
        for (const archive::TClientRecord& r : c.source.Batches(r12)) {
            EXPECT_EQ(r.client, c.client);
            listed.push_back(archive::RecordJson(r.record, false));
        }
        // Compared in order, so a source that gives the right batches in another sequence fails.
        // For the archive itself this checks Batches against List.
        std::vector<std::string> expected;
        for (const archive::TBatchRecord& r : own->List(r12)) expected.push_back(archive::RecordJson(r, false));
        EXPECT_EQ(listed, expected);
        const std::vector<archive::TGroupStats> stats = c.source.Stats({}, archive::GroupBy::Recipe),
                                                kept = own->Stats({}, archive::GroupBy::Recipe);
        // Stops here on a difference, since the loop below indexes both lists by the same number.
        ASSERT_EQ(stats.size(), kept.size());
        for (size_t g = 0; g < stats.size(); ++g) {
            EXPECT_EQ(stats[g].group, kept[g].group);
            EXPECT_EQ(stats[g].batches, kept[g].batches);
            EXPECT_EQ(stats[g].results[archive::T3].value.mean, kept[g].results[archive::T3].value.mean);
        }
        const auto curve = c.source.Batch(c.client, 1);
        ASSERT_TRUE(curve.has_value());
        EXPECT_EQ(archive::RecordJson(*curve, true), archive::RecordJson(*own->Batch(1, true), true));
        // An unknown client finds nothing, although id 1 exists. This holds for the archive too:
        // it must not answer for a client that is not its own.
        EXPECT_FALSE(c.source.Batch("mixer-z", 1).has_value());
    }
}

TEST_F(BatchesFromDatabase, ListShowsEveryMixersBatchesWithItsClient) {
    // Collected in the reverse of the expected order, so a listing in order of arrival would fail.
    Collect("mixer-b");
    Collect("mixer-a");
    const std::vector<std::string> archive = CsvLines(Run(kList, {"--format", "csv"}).out);
    // With the fixture's four batches this becomes nine lines: the header, then two for each
    // batch.
    std::vector<std::string> expected = {"client," + archive[0]};
    for (size_t i = 1; i < archive.size(); ++i) {  // by start, then client
        expected.push_back("mixer-a," + archive[i]);
        expected.push_back("mixer-b," + archive[i]);
    }
    const batchtests::TRun database = Database(kList, {"--format", "csv"});
    EXPECT_EQ(database.code, 0) << database.err;
    EXPECT_EQ(CsvLines(database.out), expected);

    const batchtests::TRun r12 = Database(kList, {"--format", "json", "--recipe", "R12", "--since", "2026-12-16"});
    EXPECT_EQ(r12.code, 0) << r12.err;
    EXPECT_NE(r12.out.find("\"id\":3,"), std::string::npos) << r12.out;
    // The client comes last, just before the closing brace; the fields ahead of it stay as the
    // record's JSON has them.
    EXPECT_NE(r12.out.find("\"outcome\":\"discharged\",\"chartFull\":false,\"revision\":1,\"client\":\"mixer-a\"}"),
              std::string::npos)
        << r12.out;
    // The comma belongs to the search: without it an id such as 10 would match as well.
    EXPECT_EQ(r12.out.find("\"id\":1,"), std::string::npos) << r12.out;
}

// The filters select on the database what they select on each archive; a
// client only its instrument's batches.
// In a database whose locale knows every letter's case, as a plant's does;
// only ASCII letters match whatever their case there too: "öl" is not "Öl".
TEST_F(BatchesFromDatabase, ListFiltersAsTheArchiveDoesAndByClient) {
    PGconn* conn = PQconnectdb(postgres_.ConnInfo().c_str());
    // PostgreSQL takes an encoding or locale that differs from the template's only with template0.
    PQclear(PQexec(conn,
                   "CREATE DATABASE letters ENCODING UTF8 LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8' "
                   "TEMPLATE template0"));
    PQfinish(conn);
    // Points Database() at the new database by rewriting the file it passes. store_ still writes
    // to the server's default one, so this test saves through letters.
    testsupport::WriteFile(conninfo_, postgres_.ConnInfo() + " dbname=letters");
    plantdb::TPgStore letters(postgres_.ConnInfo() + " dbname=letters");
    letters.Migrate();
    archive::TBatchRecord oil = batchtests::FixtureRecords()[0];
    oil.id = 5;
    oil.recipe = "Ölmix R1";
    Add(oil);
    for (const char* client : {"mixer-b", "mixer-a"})
        for (const archive::TBatchRecord& r : batchtests::FixtureRecords()) letters.Save({client, r});
    // Saved for mixer-a alone, matching the single Add to the archive.
    letters.Save({"mixer-a", oil});
    // With only ASCII letters folded, "ÖLMIX r" still meets "Ölmix R1", as its first letter is the
    // same, while "öl" does not. A lower() under this locale would fold both.
    const std::vector<std::vector<std::string>> filters = {{"--recipe", "r1"},
                                                           {"--order", "71", "--recipe", "7"},
                                                           {"--recipe", "R1", "--exact"},
                                                           {"--class", "1"},
                                                           {"--outcome", "running"},
                                                           {"--above", "--since", "2026-12-15 09:00"},
                                                           {"--recipe", "öl"},
                                                           {"--recipe", "Öl"},
                                                           {"--recipe", "ÖLMIX r"}};
    for (const std::vector<std::string>& filter : filters) {
        SCOPED_TRACE(::testing::PrintToString(filter));
        std::vector<std::string> words = filter;
        words.insert(words.end(), {"--client", "mixer-a", "--format", "csv"});
        const batchtests::TRun database = Database(kList, words);
        EXPECT_EQ(database.code, 0) << database.err;
        // Takes out --client and its value and leaves --format csv, so the four words must be
        // appended in that order. For --recipe r1 the six words become --recipe r1 --format csv.
        words.erase(words.end() - 4, words.end() - 2);  // the archive holds one instrument's
        std::vector<std::string> archive = CsvLines(Run(kList, words).out);
        for (size_t i = 0; i < archive.size(); ++i) archive[i] = (i == 0 ? "client," : "mixer-a,") + archive[i];
        EXPECT_EQ(CsvLines(database.out), archive);
    }
}

TEST_F(BatchesFromDatabase, TheProgramTakesTheConnectionFromTheEnvironment) {
    Collect("mixer-a");
    const auto output = dir_ / "out.txt";
    // The program runs as its own process, so it is given the zone as well as the connection; in
    // another zone its local times would differ from the archive's.
    const pid_t pid =
        e2e::Start({KORDAVO_BATCHES_BIN, "list", "--database=", "--format", "csv"},
                   {{plantdb::kConnInfoVariable, postgres_.ConnInfo()}, {"TZ", batchtests::kBerlin}}, output);
    // The output is complete only once the process has ended, so wait before reading it.
    EXPECT_EQ(e2e::WaitExit(pid, std::chrono::seconds(30)), 0);
    std::string expected;
    // The text is empty only before the first line, which marks the header; later lines get the
    // client's name. CsvLines took the LF away, so it is put back.
    for (const std::string& line : CsvLines(Run(kList, {"--format", "csv"}).out))
        expected += (expected.empty() ? "client," : "mixer-a,") + line + "\n";
    EXPECT_EQ(testsupport::ReadFile(output), expected);
}

TEST_F(BatchesFromDatabase, ADatabaseWithoutTheCollectorsSchemaIsAFault) {
    // Calls Run directly, because Database() would add the settings file that does exist.
    const batchtests::TRun unreadable = Run(kListOnDatabase, {"--database", (dir_ / "missing").string()});
    EXPECT_EQ(unreadable.code, batches::kFaultFound);
    EXPECT_NE(unreadable.err.find("cannot read the connection settings"), std::string::npos) << unreadable.err;

    PGconn* conn = PQconnectdb(postgres_.ConnInfo().c_str());
    // Created but never migrated, which is what reads as schema version 0 below.
    PQclear(PQexec(conn, "CREATE DATABASE bare"));
    PQfinish(conn);
    testsupport::WriteFile(conninfo_, postgres_.ConnInfo() + " dbname=bare");
    const batchtests::TRun run = Database(kStats, {});
    EXPECT_EQ(run.code, batches::kFaultFound);
    // The whole text is compared, with the wanted version taken from the constant, so raising the
    // schema version does not break the test.
    EXPECT_EQ(run.err, "kordavo-batches: the database has schema version 0; this program reads " +
                           std::to_string(plantdb::kPgSchemaVersion) + " (kordavo-collect makes it)\n");
}

TEST_F(BatchesFromDatabase, AServerThatCannotBeReachedIsOneLine) {
    // Nothing is expected to listen on port 1, so the connection is refused at once; the timeout
    // bounds the wait where it is not.
    testsupport::WriteFile(conninfo_, "host=127.0.0.1 port=1 connect_timeout=5");
    const batchtests::TRun run = Database(kList, {});
    EXPECT_EQ(run.code, batches::kFaultFound);
    EXPECT_EQ(run.err.rfind("kordavo-batches: cannot connect to the database: ", 0), 0u) << run.err;
    // The first LF is also the last character, so there is exactly one line. Empty text would pass
    // here, as size() - 1 wraps to npos, but the prefix check before it catches that.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// A batch's day is the day in the zone the command runs in (Berlin here),
// whatever offset it was stored with: one started half an hour after
// Berlin's midnight belongs to the new day, one stored late in the evening
// west of UTC to the day it was in Berlin then, the next one.
TEST_F(BatchesFromDatabase, StatsByDayGroupByTheBatchesLocalDay) {
    Collect("mixer-a");
    archive::TBatchRecord afterMidnight = batchtests::FixtureRecords()[0];
    afterMidnight.id = 5;
    // Milliseconds since the epoch, then the offset from UTC in minutes.
    afterMidnight.start = {1797463800000, 60};  // 2026-12-17T00:30:00+01:00, the 16th in UTC
    afterMidnight.end = afterMidnight.start;
    archive::TBatchRecord lateWest = afterMidnight;
    lateWest.id = 6;
    // This is 05:30 on the 18th in Berlin. Grouping by UTC would put the two batches on the 16th
    // and 18th, by stored offset both on the 17th; only Berlin's day gives the 17th and the 18th.
    lateWest.start = {1797568200000, -300};  // 2026-12-17T23:30:00-05:00, the 18th in UTC
    lateWest.end = lateWest.start;
    for (const archive::TBatchRecord& r : {afterMidnight, lateWest}) {
        Add(r);
        store_.Save({"mixer-a", r});
    }
    const std::vector<std::string> words = {"--by", "day", "--format", "csv"};
    const batchtests::TRun archive = Run(kStats, words), database = Database(kStats, words);
    EXPECT_EQ(database.code, 0) << database.err;
    EXPECT_EQ(database.out, archive.out);
    // Each day and its count of batches, below the header.
    const std::vector<std::string> lines = CsvLines(database.out);
    std::vector<std::string> days;
    // A date takes ten characters and its comma is at index 10, so searching from 11 finds the
    // comma after the count: "2026-12-15,2,..." is cut to "2026-12-15,2".
    for (size_t row = 1; row < lines.size(); ++row) days.push_back(lines[row].substr(0, lines[row].find(',', 11)));
    // Written out because the comparison with the archive would also pass if both grouped by the
    // wrong day.
    EXPECT_EQ(days, (std::vector<std::string>{"2026-12-15,2", "2026-12-16,2", "2026-12-17,1", "2026-12-18,1"}))
        << database.out;
}

}  // namespace
