// The instrument's publisher and the collector between them: every batch
// the archive keeps arrives in PostgreSQL with every field equal, and every
// result of it.
#include "archive/recordjson.h"
#include "archive/store.h"
#include "kordavo_u/kordavo_u.h"
#include "publish/publisher.h"
#include "tests/archive/records.h"
#include "tests/collect/fixture.h"

#include <libpq-fe.h>

#include <chrono>
#include <thread>

namespace collecttests {
namespace {

// An instrument publishing to the broker on HOST:PORT.
publish::TPublishSettings Instrument(const std::string& host, uint16_t port) {
    // The client id contains slashes, which in a topic would separate levels, so the prefix
    // carries a plain "plant-pc". The tests expect the full id in the database, not the name in
    // the topic.
    publish::TPublishSettings settings;
    settings.host = host;
    settings.port = port;
    settings.clientId = "plant-pc:/home/op/kordavo";
    settings.topicPrefix = "kordavo/plant-pc/mixer1";
    return settings;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Goes on one character after each match, so overlapping ones count: "aa" is found twice in
    // "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(CollectTest, TheInstrumentsBatchesArriveWithEveryFieldEqual) {
    // A global, set before the publisher is made, so that the log lies in the test's own
    // directory.
    kordavo_u::LOGFILENAME = (dir_ / "kordavo.log").string();
    testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
    const auto file = dir_ / "batches.db";
    // Kept open to the end, to read the batches back for comparison while the publisher works from
    // the file's path.
    auto archive = archive::TStore::OpenForWriting(file);
    for (int64_t id = 1; id <= 3; ++id)
        archive->Save(archivetest::FullRecord(id, archivetest::kNowMs + id * 120'000, 50));
    // The batches are in the archive before collector and publisher start, so the publisher has to
    // send what it finds, not only what is added later.
    StartCollector();

    const publish::TPublishSettings settings = Instrument("127.0.0.1", broker_.port());
    publish::TPublisher publisher(settings, file);
    // Waits before Stop, so the publisher runs until the batches have arrived.
    const auto batches = AwaitBatches(3);
    publisher.Stop();

    ASSERT_EQ(batches.size(), 3u) << CollectorLog();
    plantdb::TPgStore store(postgres_.ConnInfo());
    for (const auto& b : batches) {
        EXPECT_EQ(b.client, settings.clientId);
        // The expected side is read from the archive rather than made again: the database must
        // agree with what the archive kept.
        EXPECT_EQ(archive::RecordJson(*store.Batch(b.client, b.record.id), true),
                  archive::RecordJson(*archive->Batch(b.record.id, true), true));
    }
    PGconn* conn = PQconnectdb(postgres_.ConnInfo().c_str());
    PGresult* count = PQexec(conn, "SELECT count(*) FROM results");
    // Three batches with three results each.
    EXPECT_STREQ(PQgetvalue(count, 0, 0), "9") << CollectorLog();
    PQclear(count);
    PQfinish(conn);
}

// The broker over TLS with a login: the collector checks the broker's
// certificate and host name, and a CA that did not sign it is one line
// however often the collector tries again.
TEST_F(CollectTest, OverTlsWithALoginTheCertificateChecked) {
    testsupport::Broker secure({true, true});
    const auto passwordFile = dir_ / "password";
    testsupport::WriteFile(passwordFile, std::string(testsupport::Broker::kPassword) + "\n");
    const std::string address = "localhost:" + std::to_string(secure.port());
    const std::vector<std::string> login = {
        "--broker", address, "--username", testsupport::Broker::kUser, "--password-file", passwordFile.string()};
    auto with = [&](const std::filesystem::path& ca) {
        std::vector<std::string> more = login;
        more.insert(more.end(), {"--cafile", ca.string()});
        return more;
    };

    StartCollector(with(secure.UnrelatedCaFile()), "the TLS handshake failed");
    // The collector tries every 5 s; the bound is only for one that never does.
    for (int i = 0; i < 2400 && Count(secure.Log(), "New connection") < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    KillCollector();
    EXPECT_GE(Count(secure.Log(), "New connection"), size_t(3));
    EXPECT_EQ(Count(CollectorLog(), "\n"), size_t(1)) << CollectorLog();
    EXPECT_NE(CollectorLog().find("the TLS handshake failed (the broker's certificate or host name against --cafile)"),
              std::string::npos)
        << CollectorLog();

    StartCollector(with(secure.CaFile()));
    const auto file = dir_ / "batches.db";
    archive::TStore::OpenForWriting(file)->Save(archivetest::FullRecord(1, archivetest::kNowMs, 50));
    publish::TPublishSettings settings = Instrument("localhost", secure.port());
    settings.caFile = secure.CaFile();
    settings.username = testsupport::Broker::kUser;
    settings.password = testsupport::Broker::kPassword;
    publish::TPublisher publisher(settings, file);
    const auto batches = AwaitBatches(1);
    publisher.Stop();
    ASSERT_EQ(batches.size(), 1u) << CollectorLog();
    EXPECT_EQ(batches[0].client, settings.clientId);
}

}  // namespace
}  // namespace collecttests
