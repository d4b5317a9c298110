// A PostgreSQL server, a broker and kordavo-collect between them, all of the
// test's own; batch records and results published as an instrument does.
#pragma once

#include "archive/record.h"
#include "plantdb/pgstore.h"
#include "tests/collect/publisher.h"
#include "tests/support/broker.h"
#include "tests/support/postgres.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace collecttests {

// A finished batch of a busy mixer: every field set, a curve of NSTEPS
// steps, texts with non-ASCII letters.
archive::TBatchRecord MakeRecord(int64_t id, int nSteps = 40);
// RECORD as CLIENT publishes it: the record's JSON with its curve, "client" added.
std::string BatchPayload(const std::string& client, const archive::TBatchRecord& record);
std::pair<std::string, std::string> BatchMessage(const std::string& client, const archive::TBatchRecord& record);
// PAYLOAD of a record of revision 1 whose chart did not fill as instruments
// wrote it before records had revisions: schema 1, no "chartFull" and no
// "revision".
std::string AsSchemaOne(std::string payload);

class CollectTest : public ::testing::Test {
protected:
    CollectTest();
    ~CollectTest() override;

    // Starts kordavo-collect on broker_, or as MORE says (a later --broker
    // counts), and waits until its log says UNTIL.
    void StartCollector(const std::vector<std::string>& more = {}, const std::string& until = "subscribed to");
    // SIGKILL, as a power cut.
    void KillCollector();
    // The collector's exit code once it ended by itself, or nothing.
    std::optional<int> AwaitCollectorExit();
    bool Publish(const std::vector<std::pair<std::string, std::string>>& messages) {
        return collecttests::Publish(broker_.port(), messages);
    }
    // Waits until the database holds COUNT batches; what it holds then.
    std::vector<plantdb::TClientRecord> AwaitBatches(size_t count);
    std::string CollectorLog() const;
    // SQL run on the database; each row's columns joined by '|'. A failure
    // fails the test.
    std::vector<std::string> Query(const std::string& sql) const;

    testsupport::TempDir dir_;
    testsupport::TPostgres postgres_;
    testsupport::Broker broker_;
    std::filesystem::path conninfoFile_ = dir_ / "conninfo";
    // Put before the collector's command line: a program that runs it.
    std::vector<std::string> launcher_;

private:
    pid_t collector_ = -1;
    int starts_ = 0;
};

}  // namespace collecttests
