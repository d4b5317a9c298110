/*
 * Turns one broker message into a typed batch record or result. ParseMessage checks what both
 * kinds share, then lets the topic's last level choose between Batch and ResultMessage. These
 * build their records from small readers that fetch one member, check its kind and range, and
 * throw TBadPayload with its key when it does not fit. A record is therefore returned complete or
 * not at all, and no state is kept between messages.
 */
#include "tools/collect/message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace collect {

namespace {

// Only an absent member is an error here. A JSON null is passed on, because Time and the t1 to t3
// results in Batch give it a meaning of their own.
QJsonValue Field(const QJsonObject& o, const char* key) {
    const QJsonValue value = o.value(QLatin1String(key));
    if (value.isUndefined()) throw TBadPayload(std::string("no \"") + key + "\"");
    return value;
}

std::string String(const QJsonObject& o, const char* key) {
    const QJsonValue value = Field(o, key);
    if (!value.isString()) throw TBadPayload(std::string("\"") + key + "\" is not a text");
    return value.toString().toStdString();
}

// A whole number in [LOW, HIGH].
int64_t Integer(const QJsonValue& value, const char* key, double low, double high) {
    // A value that is no number becomes NaN, and the range is tested before the cast because
    // converting a double beyond int64_t is undefined. 3.0 passes as 3, 3.5 is refused, and both
    // bounds are included.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < low || number > high)
        throw TBadPayload(std::string("\"") + key + "\" is not a whole number in range");
    return int64_t(number);
}

// The default range is that of int32_t, so callers that narrow the result to int32_t lose nothing.
int64_t Integer(const QJsonObject& o, const char* key, double low = std::numeric_limits<int32_t>::min(),
                double high = std::numeric_limits<int32_t>::max()) {
    return Integer(Field(o, key), key, low, high);
}

constexpr double kMaxMs = 9007199254740992.0;  // what a JSON number carries exactly

bool Bool(const QJsonObject& o, const char* key) {
    const QJsonValue value = Field(o, key);
    if (!value.isBool()) throw TBadPayload(std::string("\"") + key + "\" is not true or false");
    return value.toBool();
}

// The offset of an ISO 8601 time, "...+01:00" or "...Z", in minutes.
int32_t OffsetMinutes(const std::string& iso) {
    if (!iso.empty() && iso.back() == 'Z') return 0;
    const size_t n = iso.size();
    if (n < 6 || (iso[n - 6] != '+' && iso[n - 6] != '-') || iso[n - 3] != ':')
        throw TBadPayload("a time without its offset: " + iso);
    const int minutes = std::stoi(iso.substr(n - 5, 2)) * 60 + std::stoi(iso.substr(n - 2, 2));
    // The sign applies to hours and minutes together: "-03:30" gives -(3 * 60 + 30) = -210.
    return iso[n - 6] == '-' ? -minutes : minutes;
}

// One time is two members: for "end", "endUtcMs" carries the instant and "end" the text, of which
// only the offset is used. A null instant gives nullopt if the time is not required, and the text
// is then not read. A missing instant throws in either case.
std::optional<archive::TWallTime> Time(const QJsonObject& o, const char* key, bool required) {
    const QJsonValue ms = Field(o, (std::string(key) + "UtcMs").c_str());
    if (ms.isNull() && !required) return std::nullopt;
    return archive::TWallTime{Integer(ms, key, -kMaxMs, kMaxMs), OffsetMinutes(String(o, key))};
}

archive::TResult Result(const QJsonObject& o) {
    return {String(o, "text"), int32_t(Integer(o, "value")),
            uint32_t(Integer(o, "seconds", 0, std::numeric_limits<uint32_t>::max())), Bool(o, "taken")};
}

// Value chooses at compile time how the second number of each [ms, value] pair is read: as a float
// that may be null, or as a whole number. A missing list gives an empty curve, but a null one is
// refused like any other value that is not a list.
template <typename Point, typename Value>
std::vector<Point> Curve(const QJsonObject& o, const char* key) {
    const QJsonValue value = o.value(QLatin1String(key));
    if (value.isUndefined()) return {};  // a record without its curve
    if (!value.isArray()) throw TBadPayload(std::string("\"") + key + "\" is not a list");
    std::vector<Point> points;
    for (const QJsonValue& p : value.toArray()) {
        // toArray gives an empty array for anything that is not one, so the size check also
        // refuses a bare number or an object.
        const QJsonArray pair = p.toArray();
        if (pair.size() != 2) throw TBadPayload(std::string("a point of \"") + key + "\" is not a pair");
        const auto ms = uint32_t(Integer(pair[0], key, 0, std::numeric_limits<uint32_t>::max()));
        if constexpr (std::is_floating_point_v<Value>) {
            // JSON has no NaN: the record writes null for a value it cannot carry.
            points.push_back(
                {ms, pair[1].isNull() ? std::numeric_limits<float>::quiet_NaN() : float(pair[1].toDouble())});
        } else {
            points.push_back({ms, Value(Integer(pair[1], key, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()))});
        }
    }
    return points;
}

plantdb::TClientRecord Batch(const QJsonObject& o) {
    plantdb::TClientRecord out{String(o, "client"), {}};
    archive::TBatchRecord& r = out.record;
    r.id = Integer(o, "id", 1, kMaxMs);
    // Dereferenced without a test because a required time never comes back empty: a null reaches
    // Integer, which throws.
    r.start = *Time(o, "start", true);
    r.end = Time(o, "end", false);
    r.batchClass = int32_t(Integer(o, "class"));
    r.codes = String(o, "codes");
    r.order = String(o, "order");
    r.recipe = String(o, "recipe");
    r.state = String(o, "state");
    r.volume = String(o, "volume");
    r.level = int32_t(Integer(o, "level"));
    r.time1 = int32_t(Integer(o, "time1"));
    r.time2 = int32_t(Integer(o, "time2"));
    r.range = int32_t(Integer(o, "range"));
    for (size_t w = 0; w < 3; ++w) {
        // The keys "t1" to "t3" fill results[0] to results[2]; null leaves that result unset.
        const std::string key = "t" + std::to_string(w + 1);
        const QJsonValue result = Field(o, key.c_str());
        if (result.isObject()) r.results[w] = Result(result.toObject());
        else if (!result.isNull()) throw TBadPayload("\"" + key + "\" is not a result or null");
    }
    const auto outcome = archive::OutcomeFromText(String(o, "outcome"));
    if (!outcome) throw TBadPayload("an unknown outcome");
    r.outcome = *outcome;
    r.steps = Curve<archive::TStep, int32_t>(o, "steps");
    r.ticks = Curve<archive::TTick, float>(o, "ticks");
    return out;
}

// Here the result's members lie beside "client" and "batch" in the same object, so Result reads
// the whole message, while in a batch they are nested under "t1" to "t3". T1 only fills the place
// until "which" has been decoded.
plantdb::TClientResult ResultMessage(const QJsonObject& o) {
    plantdb::TClientResult out{String(o, "client"), Integer(o, "batch", 1, kMaxMs), archive::T1, Result(o),
                               String(o, "time")};
    const std::string which = String(o, "which");
    const auto it = std::find(archive::kWhichName.begin(), archive::kWhichName.end(), which);
    if (it == archive::kWhichName.end()) throw TBadPayload("\"which\" is not T1, T2 or T3");
    // The position in kWhichName becomes the enum value, so the names must stay in the order of
    // the enum.
    out.which = archive::Which(it - archive::kWhichName.begin());
    // Called for its check alone: a time without an offset throws, and the text itself is kept as
    // it came.
    OffsetMinutes(out.time);
    return out;
}

}  // namespace

TMessage ParseMessage(std::string_view topic, std::string_view payload) {
    QJsonParseError error{};
    // fromRawData does not copy, so the payload's bytes must stay valid during the parse. The
    // strings put into the record are copies and do not depend on it.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(payload.data(), qsizetype(payload.size())), &error);
    if (!document.isObject()) throw TBadPayload("not a JSON object: " + error.errorString().toStdString());
    const QJsonObject o = document.object();
    // Checked before the other members, so that a payload of another schema is reported as that
    // and not as one with a missing member.
    if (Integer(o, "schema") != kPayloadSchema)
        throw TBadPayload("schema " + std::to_string(Integer(o, "schema")) + ", not " + std::to_string(kPayloadSchema));
    if (String(o, "client").empty()) throw TBadPayload("an empty \"client\"");
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole topic counts as its last
    // level.
    const std::string_view kind = topic.substr(topic.rfind('/') + 1);
    if (kind == "batch") return Batch(o);
    if (kind == "result") return ResultMessage(o);
    throw TBadPayload("a topic that is neither a batch nor a result");
}

}  // namespace collect
