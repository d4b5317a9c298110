// What the collector reads from a message: the payloads as the archive
// writes them for the broker, and what it leaves out.
#include "archive/recordjson.h"
#include "tests/collect/fixture.h"
#include "tools/collect/message.h"

#include <gtest/gtest.h>

namespace collecttests {
namespace {

// Each record is written as a payload, parsed and written as JSON again; equal text means that no
// field RecordJson writes was lost or altered on the way.
TEST(Message, BatchAsTheArchiveWritesItReadsBackWhole) {
    archive::TBatchRecord running = MakeRecord(8, 3);
    // A batch still running has no end, and a result not yet taken is absent: both must come back
    // empty, not as zero.
    running.end.reset();
    running.results[archive::T2].reset();
    // -210 is -03:30: the sign has to cover the minutes as well, as -180 + 30 would give -150.
    running.start.offsetMinutes = -210;  // west of UTC, half hours
    archive::TBatchRecord revised = MakeRecord(9);
    // Revision 3 and a full chart each keep this record out of the older form below, so it is sent
    // in one form.
    revised.revision = 3;
    revised.chartFull = true;
    revised.outcome = archive::Outcome::EndedWithoutDischarge;
    archive::TBatchRecord chartFull = MakeRecord(10);
    chartFull.outcome = archive::Outcome::ChartFull;  // what records before revisions said of a chart that filled
    for (const archive::TBatchRecord& r : {MakeRecord(7), running, revised, chartFull}) {
        SCOPED_TRACE(r.id);
        std::vector<std::string> payloads = {BatchPayload("pc-mixer1", r)};
        // A first revision whose chart did not fill, also as instruments sent it before revisions.
        if (r.revision == 1 && !r.chartFull) payloads.push_back(AsSchemaOne(payloads[0]));
        for (const std::string& payload : payloads) {
            // std::get throws if the message was parsed as a result, which fails the test.
            const auto parsed =
                std::get<plantdb::TClientRecord>(collect::ParseMessage("kordavo/pc/mixer1/batch", payload));
            // The client comes from the payload: the topic has "pc" and "mixer1" as separate
            // levels, never "pc-mixer1".
            EXPECT_EQ(parsed.client, "pc-mixer1");
            EXPECT_EQ(archive::RecordJson(parsed.record, true), archive::RecordJson(r, true));
        }
    }
}

// A result travels without its batch's record, so the parsed value must itself carry client, batch
// id, which result it is and when it was taken.
TEST(Message, ResultAsTheArchiveWritesItForTheBroker) {
    const archive::TBatchRecord r = MakeRecord(9);
    std::string payload = archive::ResultJson(r, archive::T2);
    // ResultJson writes no client; the member goes in just before the closing brace, which must
    // therefore be the last character.
    payload.insert(payload.size() - 1, ",\"client\":\"pc-mixer1\"");
    const auto parsed = std::get<plantdb::TClientResult>(collect::ParseMessage("kordavo/pc/mixer1/result", payload));
    EXPECT_EQ(parsed.client, "pc-mixer1");
    EXPECT_EQ(parsed.batch, 9);
    EXPECT_EQ(parsed.which, archive::T2);
    EXPECT_EQ(parsed.result, *r.results[archive::T2]);
    // The time is kept as text with its offset: 45 s after the start, at 60 minutes east of UTC.
    EXPECT_EQ(parsed.time, archive::IsoText({r.start.utcMs + 45000, 60}));
}

// Each case takes a payload that would be read and spoils one thing, so a rejection points to that
// one rule. The topic counts too: a good batch under ".../status" is refused.
TEST(Message, WhatIsNoRecordOfThisSchemaIsLeftOut) {
    const std::string good = BatchPayload("m", MakeRecord(1));
    // Replaces the first occurrence only. If FROM is not in the payload, replace throws
    // std::out_of_range, so a case cannot quietly test an unchanged payload.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    std::string result = archive::ResultJson(MakeRecord(1), archive::T1);
    result.insert(result.size() - 1, ",\"client\":\"m\"");
    // A result whose time has no offset from UTC: no instant.
    std::string localResult = result;
    // Skips the 8 characters of "time":" to the value and finds its closing quote; the offset,
    // such as +01:00, is the 6 characters before it.
    const size_t timeEnd = localResult.find('"', localResult.find("\"time\":\"") + 8);
    localResult.erase(timeEnd - 6, 6);
    // Copied from the unshortened result, so timeEnd still fits. Both copies must be made before
    // the table, where one case changes the schema in result itself.
    std::string farResult = result;
    farResult.replace(timeEnd - 6, 6, "+24:00");
    // The number is built from the same record, so that the whole value can be swapped for null.
    const std::string startUtcMs = "\"startUtcMs\":" + std::to_string(MakeRecord(1).start.utcMs);
    const std::pair<std::string, std::string> cases[] = {
        {"kordavo/m/mixer1/batch", "not json"},
        {"kordavo/m/mixer1/batch", "[1,2]"},
        {"kordavo/m/mixer1/batch", with("\"schema\":2", "\"schema\":3")},
        {"kordavo/m/mixer1/batch", with("\"schema\":2", "\"schema\":0")},
        {"kordavo/m/mixer1/batch", with(",\"revision\":1", "")},
        {"kordavo/m/mixer1/batch", with("\"revision\":1", "\"revision\":0")},
        {"kordavo/m/mixer1/batch", with("\"chartFull\":false", "\"chartFull\":0")},
        {"kordavo/m/mixer1/batch",
         AsSchemaOne(with("\"outcome\":\"discharged\"", "\"outcome\":\"ended without discharge\""))},
        {"kordavo/m/mixer1/result", result.replace(result.find("\"schema\":1"), 10, "\"schema\":2")},
        {"kordavo/m/mixer1/batch", with("\"client\":\"m\"", "\"client\":\"\"")},
        {"kordavo/m/mixer1/batch", with("\"id\":1,", "\"id\":1.5,")},
        {"kordavo/m/mixer1/batch", with("\"id\":1,", "\"id\":0,")},
        {"kordavo/m/mixer1/batch", with("\"outcome\":\"discharged\"", "\"outcome\":\"spilled\"")},
        {"kordavo/m/mixer1/batch", with("+01:00\",\"startUtcMs\"", "\",\"startUtcMs\"")},
        {"kordavo/m/mixer1/batch", with("+01:00\",\"startUtcMs\"", "+xx:00\",\"startUtcMs\"")},
        {"kordavo/m/mixer1/batch", with("+01:00\",\"startUtcMs\"", "+25:99\",\"startUtcMs\"")},
        {"kordavo/m/mixer1/batch", with("+01:00\",\"startUtcMs\"", "+19:00\",\"startUtcMs\"")},
        {"kordavo/m/mixer1/batch", with("+01:00\",\"startUtcMs\"", "-01:60\",\"startUtcMs\"")},
        {"kordavo/m/mixer1/result", farResult},
        {"kordavo/m/mixer1/batch", with(startUtcMs, "\"startUtcMs\":null")},
        {"kordavo/m/mixer1/result", localResult},
        {"kordavo/m/mixer1/batch", with("\"ticks\":[", "\"ticks\":[[0,\"12\"],")},
        {"kordavo/m/mixer1/batch", with("\"steps\":[", "\"steps\":[[0,1],7,")},
        {"kordavo/m/mixer1/batch", good.substr(0, good.size() / 2)},
        {"kordavo/m/mixer1/status", good},
    };
    for (const auto& [topic, payload] : cases) {
        SCOPED_TRACE(payload.substr(0, 60));
        // Another exception type, such as one from a JSON library, fails the case: callers are to
        // meet TBadPayload alone.
        EXPECT_THROW(collect::ParseMessage(topic, payload), collect::TBadPayload);
    }
}

// A payload of n bytes is parsed 6n times: cut before each byte, and with each byte replaced by
// five others in turn.
TEST(Message, AnyCutOrDamagedByteIsReadOrLeftOutAndNothingWorse) {
    // What comes off the network may be anything: whatever a message holds,
    // the collector reads it or leaves it out, and never stops over it.
    std::string result = archive::ResultJson(MakeRecord(2), archive::T1);
    result.insert(result.size() - 1, ",\"client\":\"m\"");
    const std::pair<std::string, std::string> goods[] = {
        {"kordavo/m/mixer1/batch", BatchPayload("m", MakeRecord(1, 3))}, {"kordavo/m/mixer1/result", result}};
    // Swallows TBadPayload alone, so anything else thrown reaches EXPECT_NO_THROW. Being read is
    // fine too: a 9 put over another digit may leave a valid record.
    auto readOrLeftOut = [](const std::string& topic, const std::string& payload) {
        try {
            collect::ParseMessage(topic, payload);
        } catch (const collect::TBadPayload&) {}
    };
    for (const auto& [topic, good] : goods) {
        // The first cut, at 0, is the empty payload; the whole one is never among the cuts.
        for (size_t at = 0; at < good.size(); ++at) {
            SCOPED_TRACE(good.substr(0, at + 1));
            EXPECT_NO_THROW(readOrLeftOut(topic, good.substr(0, at)));
            // A 9 can change a number and leave the JSON valid, a quote shifts where strings end,
            // and a NUL must not be taken for the end of the payload, as std::string carries its
            // length.
            for (const char c : {'x', '9', '-', '"', '\0'}) {
                std::string damaged = good;
                damaged[at] = c;
                EXPECT_NO_THROW(readOrLeftOut(topic, damaged));
            }
        }
    }
}

}  // namespace
}  // namespace collecttests
