// The record's JSON form: every field reads back as it was, the texts are
// always UTF-8, and the schema file describes exactly the fields written.
#include "archive/recordjson.h"
#include "tests/support/batchrecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using archive::TBatchRecord;

// Reads with Qt's parser, not the archive's own code, so a mistake in the writer can't cancel
// itself out. Bad JSON fails the test without stopping it: the caller then goes on with an empty
// object.
QJsonObject Parse(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json;
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// Rebuilds a time from its two fields, the ISO text under the key and the number under key +
// "UtcMs". An explicit null gives nullopt; a missing key is not null to Qt, so the field has to be
// there.
std::optional<archive::TWallTime> Time(const QJsonObject& o, const QString& key) {
    if (o[key].isNull()) return std::nullopt;
    // The offset from the ISO text's end, "+01:00"; the instant from UtcMs.
    const QString iso = o[key].toString();
    // The sign is taken apart from the digits because the hours alone would lose it: "-00:30" has
    // hours 00 and minutes 30, giving -1 * (0 * 60 + 30) = -30. Likewise "-05:30" gives -330.
    const int sign = iso.at(iso.size() - 6) == '-' ? -1 : 1;
    const int minutes = iso.mid(iso.size() - 5, 2).toInt() * 60 + iso.right(2).toInt();
    return archive::TWallTime{o[key + "UtcMs"].toInteger(), sign * minutes};
}

std::optional<archive::TResult> Result(const QJsonValue& v) {
    if (v.isNull()) return std::nullopt;
    const QJsonObject o = v.toObject();
    // The seconds go through a 64-bit integer since they are unsigned: toInt would fall back to 0
    // above 2147483647.
    return archive::TResult{o["text"].toString().toStdString(), o["value"].toInt(), uint32_t(o["seconds"].toInteger()),
                            o["taken"].toBool()};
}

// The record the JSON form holds, read with Qt's own parser.
TBatchRecord ReadBack(const QJsonObject& o) {
    // Starts from a default record, so a field not read here keeps its default and the comparison
    // with a record that sets it fails.
    TBatchRecord r;
    r.id = o["id"].toInteger();
    // Dereferenced without a check: a start is written for running batches too, while the end may
    // be null.
    r.start = *Time(o, "start");
    r.end = Time(o, "end");
    r.batchClass = o["class"].toInt();
    r.codes = o["codes"].toString().toStdString();
    r.order = o["order"].toString().toStdString();
    r.recipe = o["recipe"].toString().toStdString();
    r.state = o["state"].toString().toStdString();
    r.volume = o["volume"].toString().toStdString();
    r.level = o["level"].toInt();
    r.time1 = o["time1"].toInt();
    r.time2 = o["time2"].toInt();
    r.range = o["range"].toInt();
    r.results = {Result(o["t1"]), Result(o["t2"]), Result(o["t3"])};
    r.outcome = *archive::OutcomeFromText(o["outcome"].toString().toStdString());
    r.chartFull = o["chartFull"].toBool();
    r.revision = o["revision"].toInt();
    // Without the curve the key is missing and toArray gives an empty array, so the same function
    // reads both forms of the record.
    for (const QJsonValue& step : o["steps"].toArray())
        r.steps.push_back({uint32_t(step[0].toInteger()), step[1].toInt()});
    // The tick comes back through a double and is narrowed to float; it equals the original only
    // if enough digits were written.
    for (const QJsonValue& tick : o["ticks"].toArray())
        r.ticks.push_back({uint32_t(tick[0].toInteger()), float(tick[1].toDouble())});
    return r;
}

// Texts JSON escapes and that are not ASCII, numbers at their limits.
TBatchRecord Finished() {
    TBatchRecord r = testsupport::FinishedBatch();
    // Above 4294967295, so an id cut to 32 bits anywhere on the way would show.
    r.id = 4711000123;
    r.start = {1797426187123, 60};  // 2026-12-16T14:03:07.123+01:00
    // Another offset than the start's, so each time must carry its own. The milliseconds of both
    // are absent from the ISO text and survive through UtcMs.
    r.end = archive::TWallTime{1797426307999, -330};
    r.recipe = "Rezept \"12\" \\ größer";
    r.state = "tab\there\r\nline";
    r.volume = "2,5 m³";
    r.range = 200;
    r.results = {archive::TResult{"65°/6s", 65, 6, true}, archive::TResult{"-3°/21s", -3, 21, false},
                 archive::TResult{"181°/15s", 181, 15, true}};
    r.chartFull = true;
    r.revision = 3;
    // The last step holds the largest uint32_t and the largest int.
    r.steps = {{200, 0}, {400, -5}, {1250, 181}, {4294967295, 2147483647}};
    // 0.1F has no exact binary value, and the last two are far out in the float range, the final
    // one its largest number.
    r.ticks = {{0, 0.0F}, {50, 0.1F}, {100, -12.345678F}, {150, 1e-30F}, {200, 3.4028235e38F}};
    return r;
}

TEST(RecordJson, EveryFieldReadsBackAsItWas) {
    TBatchRecord running;
    running.id = 1;
    running.start = {0, 0};
    running.batchClass = 1;
    for (const TBatchRecord& r : {Finished(), running}) {
        SCOPED_TRACE(r.id);
        const QJsonObject o = Parse(archive::RecordJson(r, true));
        // A literal, not the constant: raising the schema number fails here until this line is
        // changed too.
        EXPECT_EQ(o["schema"].toInt(), 2);
        // The type is checked by itself because toBool gives false for a value of another type,
        // which would pass for the running record.
        EXPECT_TRUE(o["chartFull"].isBool());
        EXPECT_TRUE(o["revision"].isDouble());
        // ReadBack takes just the offset from this text, so its date and clock are compared here.
        EXPECT_EQ(o["start"].toString().toStdString(), archive::IsoText(r.start));
        EXPECT_EQ(ReadBack(o), r);
    }
    // What a running batch does not have yet is written as null, not left out: isNull is false for
    // a missing key.
    const QJsonObject o = Parse(archive::RecordJson(running, true));
    for (const char* key : {"end", "endUtcMs", "t1", "t2", "t3"}) EXPECT_TRUE(o[key].isNull()) << key;
    EXPECT_EQ(o["outcome"].toString(), "running");
    EXPECT_EQ(o["revision"].toInt(), 1);
}

TEST(RecordJson, WithoutTheCurveHasNoCurveFields) {
    const std::string json = archive::RecordJson(Finished(), false);
    const QJsonObject o = Parse(json);
    EXPECT_FALSE(o.contains("steps"));
    EXPECT_FALSE(o.contains("ticks"));
    TBatchRecord expected = Finished();
    expected.steps.clear();
    expected.ticks.clear();
    EXPECT_EQ(ReadBack(o), expected);
    // The state text contains a line break, so this also shows that it is escaped.
    EXPECT_EQ(json.find('\n'), std::string::npos) << "one line";
}

TEST(RecordJson, TextsThatAreNotUtf8AndValuesJsonCannotCarry) {
    struct Case {
        std::string bytes;
        std::string json;
    };
    // Each byte that is not part of a valid sequence becomes its own U+FFFD (EF BF BD): two for C0
    // AF, three for ED A0 80.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},                                                                                   // not a lead byte
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                              // overlong "/"
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                              // a surrogate
        {"x\xE2\x82", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},                                            // cut short
        {"\xF0\x9F\x98\x80 \xE2\x82\xAC \xC2\xB0", "\"\xF0\x9F\x98\x80 \xE2\x82\xAC \xC2\xB0\""},  // whole ones stay
        {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\x7F\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(archive::TJsonWriter().String(c.bytes).Take(), c.json);
        // The same bytes inside a whole record; Parse itself expects valid JSON, so its result is
        // not needed.
        TBatchRecord r;
        r.recipe = c.bytes;
        Parse(archive::RecordJson(r, false));
    }
    TBatchRecord r;
    // JSON has no NaN or infinity. Such a value becomes null and the tick keeps its place in the
    // array.
    r.ticks = {{0, std::numeric_limits<float>::quiet_NaN()}, {50, std::numeric_limits<float>::infinity()}};
    const QJsonArray ticks = Parse(archive::RecordJson(r, true))["ticks"].toArray();
    ASSERT_EQ(ticks.size(), 2);
    EXPECT_TRUE(ticks[0][1].isNull());
    EXPECT_TRUE(ticks[1][1].isNull());
}

// As sets, the names compare without regard to order, and a name missing on either side shows.
std::set<QString> Keys(const QJsonObject& o) {
    const QStringList keys = o.keys();
    return {keys.begin(), keys.end()};
}

TEST(RecordJson, TheSchemaFileDescribesExactlyTheFieldsWritten) {
    QFile file(RECORD_SCHEMA_FILE);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject schema = QJsonDocument::fromJson(file.readAll()).object();
    // A file that does not parse also gives an empty object, so this stops the test there.
    ASSERT_FALSE(schema.isEmpty());
    const QJsonObject properties = schema["properties"].toObject();
    const QJsonObject record = Parse(archive::RecordJson(Finished(), true));
    EXPECT_EQ(Keys(properties), Keys(record));
    EXPECT_EQ(properties["schema"]["const"].toInt(), archive::kRecordJsonSchema);
    std::set<QString> required;
    for (const QJsonValue& key : schema["required"].toArray()) required.insert(key.toString());
    // The required fields are those written without the curve: steps and ticks are described but
    // optional, while fields that may be null are still required.
    EXPECT_EQ(required, Keys(Parse(archive::RecordJson(Finished(), false))));
    // Relies on the object form standing second in the schema's oneOf.
    const QJsonObject result = schema["$defs"]["result"]["oneOf"][1]["properties"].toObject();
    EXPECT_EQ(Keys(result), Keys(record["t1"].toObject()));
    std::set<QString> outcomes;
    for (const QJsonValue& o : properties["outcome"]["enum"].toArray()) outcomes.insert(o.toString());
    // Goes by number up to EndedWithoutDischarge, so an outcome added behind it is not visited
    // until this bound moves. The count below catches extra texts in the schema.
    for (int o = 0; o <= int(archive::Outcome::EndedWithoutDischarge); ++o)
        EXPECT_TRUE(outcomes.contains(QString::fromStdString(std::string(archive::OutcomeText(archive::Outcome(o))))));
    EXPECT_EQ(outcomes.size(), 8u);
    EXPECT_TRUE(outcomes.contains("ended without discharge"));
}

// The times a reader sees, to the second with their offset: an offset of
// zero is "+00:00" (ISO 8601; "-00:00" would say the offset is unknown), a
// negative one of less than an hour keeps its sign.
TEST(RecordJson, TimesCarryTheirOffsetAsIso8601WritesIt) {
    struct Case {
        archive::TWallTime start;
        const char* startText;  // of the record
        const char* t1Text;     // of its T1 result, six seconds in
    };
    // Parts of a second are dropped downwards, before 1970 too: -1 ms is 23:59:59 of the day
    // before, and six seconds later, 5999 ms, is 00:00:05.
    const Case cases[] = {
        {{1797379200000, 0}, "2026-12-16T00:00:00+00:00", "2026-12-16T00:00:06+00:00"},
        {{0, 0}, "1970-01-01T00:00:00+00:00", "1970-01-01T00:00:06+00:00"},
        {{1797379200000, -30}, "2026-12-15T23:30:00-00:30", "2026-12-15T23:30:06-00:30"},
        {{1797379200000, 30}, "2026-12-16T00:30:00+00:30", "2026-12-16T00:30:06+00:30"},
        {{1797379200999, -330}, "2026-12-15T18:30:00-05:30", "2026-12-15T18:30:06-05:30"},
        {{-1, 0}, "1969-12-31T23:59:59+00:00", "1970-01-01T00:00:05+00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startText);
        TBatchRecord r;
        r.id = 1;
        r.start = c.start;
        r.end = c.start;
        r.results[archive::T1] = archive::TResult{"42°/6s", 42, 6, true};
        const QJsonObject o = Parse(archive::RecordJson(r, false));
        EXPECT_EQ(o["start"].toString().toStdString(), c.startText);
        EXPECT_EQ(o["end"].toString().toStdString(), c.startText);
        // A result has no time of its own in the record: it is the start plus the result's
        // seconds, at the start's offset.
        EXPECT_EQ(Parse(archive::ResultJson(r, archive::T1))["time"].toString().toStdString(), c.t1Text);
    }
}

}  // namespace
