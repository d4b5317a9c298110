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

namespace collecttests {
namespace {

TEST_F(CollectTest, TheInstrumentsBatchesArriveWithEveryFieldEqual) {
    kordavo_u::LOGFILENAME = (dir_ / "kordavo.log").string();
    testsupport::WriteFile(kordavo_u::LOGFILENAME, "");
    const auto file = dir_ / "batches.db";
    auto archive = archive::TStore::OpenForWriting(file);
    for (int64_t id = 1; id <= 3; ++id)
        archive->Save(archivetest::FullRecord(id, archivetest::kNowMs + id * 120'000, 50));
    StartCollector();

    publish::TPublishSettings settings;
    settings.host = "127.0.0.1";
    settings.port = broker_.port();
    settings.clientId = "plant-pc:/home/op/kordavo";
    settings.topicPrefix = "kordavo/plant-pc/mixer1";
    publish::TPublisher publisher(settings, file);
    const auto batches = AwaitBatches(3);
    publisher.Stop();

    ASSERT_EQ(batches.size(), 3u) << CollectorLog();
    plantdb::TPgStore store(postgres_.ConnInfo());
    for (const auto& b : batches) {
        EXPECT_EQ(b.client, settings.clientId);
        EXPECT_EQ(archive::RecordJson(*store.Batch(b.client, b.record.id), true),
                  archive::RecordJson(*archive->Batch(b.record.id, true), true));
    }
    PGconn* conn = PQconnectdb(postgres_.ConnInfo().c_str());
    PGresult* count = PQexec(conn, "SELECT count(*) FROM results");
    EXPECT_STREQ(PQgetvalue(count, 0, 0), "9") << CollectorLog();
    PQclear(count);
    PQfinish(conn);
}

}  // namespace
}  // namespace collecttests
