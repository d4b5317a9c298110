// Every command of kordavo-batches on the plant-wide database: the batches of
// two instruments, each kept in its own archive and collected through a
// broker by kordavo-collect, answer on the database as on each archive,
// each batch with its client; a batch is named by its client and id.
#include "archive/recordjson.h"
#include "archive/store.h"
#include "plantdb/pgstore.h"
#include "tests/batches/fixture.h"
#include "tests/collect/fixture.h"
#include "tests/e2e/process.h"
#include "tools/batches/historywindow.h"
#include "tools/batches/timeplot.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using collecttests::BatchMessage;

// A batch of mixer-b: of recipe R7, as mixer-a's 2.
archive::TBatchRecord RecordOfB(int64_t id) {
    archive::TBatchRecord r = collecttests::MakeRecord(id);
    r.recipe = "R7";
    return r;
}

struct TAnswer {
    std::optional<int> code;
    std::string out;  // standard output and error
};

// TEXT's lines, each without its LF.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class EveryCommandOnTheDatabase : public collecttests::CollectTest {
protected:
    // Instrument mixer-a: the batches fixture's; mixer-b: ids 1 (as mixer-a
    // has one) and 9. Each kept in its archive and published to the broker.
    EveryCommandOnTheDatabase() {
        batchtests::MakeFixtureArchive(Archive("mixer-a"));
        auto b = archive::TStore::OpenForWriting(Archive("mixer-b"));
        for (int64_t id : {1, 9}) b->Save(RecordOfB(id));
        StartCollector();
        std::vector<std::pair<std::string, std::string>> messages;
        for (const char* client : {"mixer-a", "mixer-b"}) {
            const auto own = archive::TStore::OpenForReading(Archive(client));
            for (const archive::TBatchRecord& r : own->List({}))
                messages.push_back(BatchMessage(client, *own->Batch(r.id, true)));
        }
        EXPECT_TRUE(Publish(messages));
        EXPECT_EQ(AwaitBatches(messages.size()).size(), messages.size()) << CollectorLog();
    }

    std::filesystem::path Archive(const std::string& client) const { return dir_ / (client + ".db"); }

    // kordavo-batches with WORDS, the real program, in Berlin's time zone.
    TAnswer Program(const std::vector<std::string>& words) {
        std::vector<std::string> argv = {KORDAVO_BATCHES_BIN};
        argv.insert(argv.end(), words.begin(), words.end());
        const auto output = dir_ / ("answer" + std::to_string(++answers_) + ".txt");
        const pid_t pid = e2e::Start(argv, {{"TZ", batchtests::kBerlin}}, output);
        const std::optional<int> code = e2e::WaitExit(pid, std::chrono::seconds(60));
        return {code, testsupport::ReadFile(output)};
    }
    std::vector<std::string> OnArchive(const std::string& client, std::vector<std::string> words) const {
        words.insert(words.end(), {"--archive", Archive(client).string()});
        return words;
    }
    std::vector<std::string> OnDatabase(std::vector<std::string> words) const {
        words.insert(words.end(), {"--database", conninfoFile_.string()});
        return words;
    }

private:
    int answers_ = 0;
};

// How a command's answer on the database differs from the archive's: not,
// a client column first, a client's row in a record's table, a "client"
// member in each JSON object, or a file written alike.
enum class Client { None, Column, Row, Json, File };

// ANSWER from the archive as the database gives it for CLIENT.
std::string WithClient(const std::string& answer, Client how, const std::string& client) {
    std::string out;
    const std::vector<std::string> lines = Lines(answer);
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        if (how == Client::Column) line = (n == 0 ? "client," : client + ",") + line;
        if (how == Client::Json && line.starts_with("{"))
            line.insert(line.rfind('}'), ",\"client\":\"" + client + "\"");
        // "id" is the table's widest key but "revision" and "outcome": as wide as "outcome".
        if (how == Client::Row && n == 0) out += "client   " + client + "\n";
        out += line + "\n";
    }
    return out;
}

TEST_F(EveryCommandOnTheDatabase, EachInstrumentsBatchesAnswerAsOnItsArchive) {
    const std::string picture = (dir_ / "picture.png").string(), report = (dir_ / "report.pdf").string();
    struct Case {
        std::vector<std::string> words;
        Client client;
    };
    const std::vector<Case> cases = {
        {{"list", "--format", "csv"}, Client::Column},
        {{"list", "--format", "json", "--since", "2026-12-16"}, Client::Json},
        {{"list", "--wide", "--format", "csv", "--recipe", "r1"}, Client::Column},
        {{"stats", "--by", "recipe", "--format", "csv"}, Client::None},
        {{"stats", "--by", "shift", "--format", "csv"}, Client::None},
        {{"show", "1"}, Client::Row},
        {{"show", "1", "--format", "csv"}, Client::Column},
        {{"show", "1", "--format", "json", "--curve"}, Client::Json},
        {{"show", "1", "--curve", "--format", "csv"}, Client::None},
        {{"show", "1", "--curve"}, Client::None},
        {{"plot", "1", "-o", picture}, Client::File},
        {{"plot", "--recipe", "R7", "-o", picture}, Client::File},
        {{"control", "--result", "t1", "--format", "csv"}, Client::None},
        {{"control", "--result", "t1", "-o", picture}, Client::File},
        {{"report", "--day", "2026-12-16", "-o", report}, Client::File},
        {{"report", "--day", "2026-12-16", "--curves", "-o", report}, Client::File},
    };
    for (const char* client : {"mixer-a", "mixer-b"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(client + (" " + ::testing::PrintToString(c.words)));
            const TAnswer own = Program(OnArchive(client, c.words));
            ASSERT_EQ(own.code, 0) << own.out;
            const std::string file = c.client == Client::File ? testsupport::ReadFile(c.words.back()) : "";
            std::vector<std::string> words = OnDatabase(c.words);
            words.insert(words.end(), {"--client", client});
            const TAnswer plantwide = Program(words);
            ASSERT_EQ(plantwide.code, 0) << plantwide.out;
            EXPECT_EQ(plantwide.out, WithClient(own.out, c.client, client));
            if (c.client != Client::File) continue;
            if (c.words[0] != "report") EXPECT_EQ(testsupport::ReadFile(c.words.back()), file);
            else EXPECT_GT(testsupport::ReadFile(c.words.back()).size(), 1000u);
        }
    }
}

TEST_F(EveryCommandOnTheDatabase, AnIdNamesTheBatchOfTheOneClientThatHasIt) {
    const TAnswer both = Program(OnDatabase({"show", "1"}));
    EXPECT_EQ(both.code, 2);
    EXPECT_EQ(both.out,
              "kordavo-batches: batch 1 is in the database under several clients: mixer-a, mixer-b; give --client C\n");
    const TAnswer plot = Program(OnDatabase({"plot", "3", "1", "-o", (dir_ / "p.png").string()}));
    EXPECT_EQ(plot.code, 2);
    EXPECT_EQ(plot.out, both.out);

    // 9 is mixer-b's alone, 3 mixer-a's alone.
    EXPECT_EQ(
        Program(OnDatabase({"show", "9", "--format", "csv"})).out,
        WithClient(Program(OnArchive("mixer-b", {"show", "9", "--format", "csv"})).out, Client::Column, "mixer-b"));
    EXPECT_EQ(Program(OnDatabase({"show", "3", "--curve"})).out,
              Program(OnArchive("mixer-a", {"show", "3", "--curve"})).out);

    const TAnswer none = Program(OnDatabase({"show", "9", "--client", "mixer-a"}));
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "kordavo-batches: no batch 9 of client mixer-a in the database\n");
    EXPECT_EQ(Program(OnDatabase({"show", "77"})).out, "kordavo-batches: no batch 77 in the database\n");
    // A control chart's moving range runs over one instrument's batches in turn.
    const TAnswer control = Program(OnDatabase({"control", "--result", "t1", "--format", "csv"}));
    EXPECT_EQ(control.code, 2);
    EXPECT_EQ(control.out,
              "kordavo-batches: control charts one instrument's batches in turn: with --database give --client C\n");
    const TAnswer archive = Program(OnArchive("mixer-a", {"show", "1", "--client", "mixer-a"}));
    EXPECT_EQ(archive.code, 2);
    EXPECT_EQ(archive.out, "kordavo-batches: --client is for the plant-wide database: give --database too\n");
}

TEST_F(EveryCommandOnTheDatabase, TheReportListsEachBatchWithItsClient) {
    const auto pdf = dir_ / "day.pdf";
    ASSERT_EQ(Program(OnDatabase({"report", "--day", "2026-12-16", "-o", pdf.string()})).code, 0);
    const auto text = dir_ / "day.txt";
    ASSERT_EQ(e2e::Run({"pdftotext", "-layout", pdf.string(), text.string()}, {}), 0);
    // The 16th: mixer-a's 3 and 4, mixer-b's 1 and 9, by start; each row's
    // client (its last column) and id (its first); the control charts' titles
    // at the end name their client too, but begin with no id.
    std::vector<std::string> rows;
    for (const std::string& line : Lines(testsupport::ReadFile(text))) {
        if (line.find("mixer-") == std::string::npos) continue;
        std::istringstream words(line);
        std::string id, word, client;
        words >> id;
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        while (words >> word) client = word;
        rows.push_back(client + " " + id);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"mixer-a 3", "mixer-a 4", "mixer-b 1", "mixer-b 9"}))
        << testsupport::ReadFile(text);
}

// view takes --database and --client as the other commands do: a
// malformed period is still found before any window opens.
TEST_F(EveryCommandOnTheDatabase, ViewTakesTheDatabaseAndAClient) {
    const TAnswer view = Program(OnDatabase({"view", "--client", "mixer-a", "--since", "someday"}));
    EXPECT_EQ(view.code, 2);
    EXPECT_EQ(view.out.rfind("kordavo-batches: malformed --since 'someday'", 0), 0u) << view.out;
}

// The window on the database lists every instrument's batches with its
// client, and follows what the collector stores: a batch that comes, and
// one that changes (a result taken after its end).
TEST_F(EveryCommandOnTheDatabase, TheWindowListsEveryClientsBatchesAndFollowsTheCollector) {
    batches::THistoryWindow window(std::make_unique<plantdb::TPgStore>(postgres_.ConnInfo()), {});
    const batches::TBatchModel& model = window.Model();
    auto rows = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < model.rowCount(); ++row)
            out.push_back(model.data(model.index(row, 0), Qt::DisplayRole).toString().toStdString() + " " +
                          model.data(model.index(row, 1), Qt::DisplayRole).toString().toStdString());
        return out;
    };
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "client");
    // The newest first.
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"mixer-b 9", "mixer-b 1", "mixer-a 4", "mixer-a 3", "mixer-a 2", "mixer-a 1"}));
    // The chosen batch's curve is that batch's, of its client.
    window.Table().selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QImage chart = window.Chart();
    EXPECT_EQ(chart, batches::TimeImage({*archive::TStore::OpenForReading(Archive("mixer-b"))->Batch(1, true)}, false,
                                        {chart.width(), chart.height()}, ""));

    archive::TBatchRecord later = RecordOfB(9);
    later.results[archive::T3] = archive::TResult{"36°/90s", 36, 90, false};
    later.revision = 2;
    ASSERT_TRUE(Publish({BatchMessage("mixer-b", RecordOfB(10)), BatchMessage("mixer-b", later)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 7 && model.Batch(1).revision == 2; }, 20000))
        << ::testing::PrintToString(rows());
    EXPECT_EQ(rows(), (std::vector<std::string>{"mixer-b 10", "mixer-b 9", "mixer-b 1", "mixer-a 4", "mixer-a 3",
                                                "mixer-a 2", "mixer-a 1"}));
    // Each row holds its own client's batch: mixer-a's 1 is not mixer-b's.
    for (const char* client : {"mixer-a", "mixer-b"}) {
        const int row = client == std::string("mixer-a") ? 6 : 2;
        EXPECT_EQ(archive::RecordJson(model.Batch(row), false),
                  archive::RecordJson(*archive::TStore::OpenForReading(Archive(client))->Batch(1, false), false));
    }

    // Several instruments' batches make no control chart together (a moving
    // range belongs to one mixer's batches in turn): the pane asks for one.
    EXPECT_FALSE(window.Control().Chart());

    // The window's client filter.
    ASSERT_NE(window.Client(), nullptr);
    window.Client()->setText("mixer-b");
    QTest::keyClick(window.Client(), Qt::Key_Return);
    EXPECT_EQ(rows(), (std::vector<std::string>{"mixer-b 10", "mixer-b 9", "mixer-b 1"}));
    ASSERT_TRUE(window.Control().Chart());
    EXPECT_EQ(window.Control().Chart()->points.size(), 3u);  // mixer-b's 1, 9 and 10
}

}  // namespace
