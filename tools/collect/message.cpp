/*
 * Turns one MQTT payload into a typed batch record or result and hands it to the database store.
 * ParseMessage chooses the reader by the last level of the topic and checks the schema number
 * before Batch or ResultMessage collects the fields. The small field readers throw TBadPayload
 * with the key at fault, so a half-read message never gets out. Texts are copied out of the
 * parser's memory, which the thread's next message reuses. Save takes the parsed message and turns
 * a conflict reported by the store into THeldByAnother.
 */
#include "tools/collect/message.h"

#include "archive/recordjson.h"

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace collect {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Only a missing key throws here. A key that is present with null is returned, and the caller
// decides whether null is allowed.
element Field(const object& o, std::string_view key) {
    element value;
    if (o.at_key(key).get(value) != simdjson::SUCCESS) throw TBadPayload("no " + Quoted(key));
    return value;
}

std::string String(const element& value, std::string_view key) {
    std::string_view text;
    if (value.get(text) != simdjson::SUCCESS) throw TBadPayload(Quoted(key) + " is not a text");
    // JSON can carry an escaped NUL, but a PostgreSQL text cannot, so it is refused here, where
    // the key can still be named.
    if (text.find('\0') != std::string_view::npos) throw TBadPayload(Quoted(key) + " holds a NUL character");
    return std::string(text);
}

std::string String(const object& o, std::string_view key) { return String(Field(o, key), key); }

// A whole number in [LOW, HIGH]: written as one, or with a fraction of zero.
int64_t Integer(const element& value, std::string_view key, int64_t low, int64_t high) {
    // The key serves only the error text, so Curve can pass the name of the whole list for a
    // number inside it.
    bool whole = false;
    int64_t number = 0;
    if (value.type() == element_type::INT64) {
        number = value.get_int64().value_unsafe();
        whole = true;
    } else if (value.type() == element_type::DOUBLE) {
        const double real = value.get_double().value_unsafe();
        // The bound comes before the cast because converting a double outside int64_t's range is
        // undefined. The ranges asked for here end at 2^53 or lower, so nothing valid is lost: 5.0
        // gives 5, while 5.5 and 1e300 are refused.
        whole = real == std::floor(real) && std::abs(real) < 0x1p62;
        if (whole) number = int64_t(real);
    }
    // An unsigned number beyond int64_t's range is beyond every range here.
    if (!whole || number < low || number > high) throw TBadPayload(Quoted(key) + " is not a whole number in range");
    return number;
}

// The default range is that of int32_t, which is why callers can narrow the result to int32_t
// without losing anything.
int64_t Integer(const object& o, std::string_view key, int64_t low = std::numeric_limits<int32_t>::min(),
                int64_t high = std::numeric_limits<int32_t>::max()) {
    return Integer(Field(o, key), key, low, high);
}

// Batch ids are held to this limit as well, in Batch and in ResultMessage.
constexpr int64_t kMaxMs = int64_t{1} << 53;  // what a JSON number carries exactly

bool Bool(const object& o, std::string_view key) {
    bool value = false;
    if (Field(o, key).get(value) != simdjson::SUCCESS) throw TBadPayload(Quoted(key) + " is not true or false");
    return value;
}

// The offset of an ISO 8601 time, "...+01:00" or "...Z", in minutes: hours
// 00 to 18 and minutes 00 to 59, as real offsets are written.
int32_t OffsetMinutes(const std::string& iso) {
    // Only the tail of the text is read. For "T08:00:00-03:30" the sign is six characters from the
    // end, and 3 * 60 + 30 with the minus gives -210.
    if (!iso.empty() && iso.back() == 'Z') return 0;
    const size_t n = iso.size();
    auto digits = [&](size_t at, int most) {
        if (!std::isdigit(static_cast<unsigned char>(iso[at])) ||
            !std::isdigit(static_cast<unsigned char>(iso[at + 1])))
            throw TBadPayload("a time without its offset: " + iso);
        const int value = (iso[at] - '0') * 10 + (iso[at + 1] - '0');
        if (value > most) throw TBadPayload("a time whose offset is not one from UTC: " + iso);
        return value;
    };
    // The length is tested first: below six characters n - 6 would wrap around and index outside
    // the text.
    if (n < 6 || (iso[n - 6] != '+' && iso[n - 6] != '-') || iso[n - 3] != ':')
        throw TBadPayload("a time without its offset: " + iso);
    const int minutes = digits(n - 5, 18) * 60 + digits(n - 2, 59);
    return iso[n - 6] == '-' ? -minutes : minutes;
}

// A time is two fields: for "start" the instant comes from "startUtcMs" and the offset from the
// text "start". When the time is not required, a null instant means there is none and the text is
// not looked at; a missing key throws either way.
std::optional<archive::TWallTime> Time(const object& o, std::string_view key, bool required) {
    const std::string msKey = std::string(key) + "UtcMs";
    const element ms = Field(o, msKey);
    if (ms.is_null() && !required) return std::nullopt;
    return archive::TWallTime{Integer(ms, msKey, -kMaxMs, kMaxMs), OffsetMinutes(String(o, key))};
}

// Reads the same four fields from a batch's nested "t1" to "t3" and from the top level of a result
// message. The order must match the members of archive::TResult.
archive::TResult Result(const object& o) {
    return {String(o, "text"), int32_t(Integer(o, "value")),
            uint32_t(Integer(o, "seconds", 0, std::numeric_limits<uint32_t>::max())), Bool(o, "taken")};
}

// Reads a list of [ms, value] pairs. Value picks the reading: a floating type also takes null, so
// [1500, null] becomes a point at 1500 holding NaN, while an integer type refuses null.
template <typename Point, typename Value>
std::vector<Point> Curve(const object& o, std::string_view key) {
    element value;
    // Only an absent key gives an empty curve; one that is present but null or no list is an
    // error.
    if (o.at_key(key).get(value) != simdjson::SUCCESS) return {};  // a record without its curve
    simdjson::dom::array list;
    if (value.get(list) != simdjson::SUCCESS) throw TBadPayload(Quoted(key) + " is not a list");
    std::vector<Point> points;
    points.reserve(list.size());
    for (const element p : list) {
        simdjson::dom::array pair;
        if (p.get(pair) != simdjson::SUCCESS || pair.size() != 2)
            throw TBadPayload("a point of " + Quoted(key) + " is not a pair");
        auto at = pair.begin();
        const auto ms = uint32_t(Integer(*at, key, 0, std::numeric_limits<uint32_t>::max()));
        // Stepping to the second element is valid because the size was checked to be exactly 2.
        const element v = *++at;
        if constexpr (std::is_floating_point_v<Value>) {
            // JSON has no NaN: the record writes null for a value it cannot carry.
            double number = std::numeric_limits<double>::quiet_NaN();
            if (!v.is_null() && v.get(number) != simdjson::SUCCESS)
                throw TBadPayload("a value of " + Quoted(key) + " is not a number or null");
            points.push_back({ms, float(number)});
        } else {
            points.push_back(
                {ms, Value(Integer(v, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))});
        }
    }
    return points;
}

// Expects a schema that ParseMessage has already checked; the number decides which outcome and
// which extra fields are allowed.
plantdb::TClientRecord Batch(const object& o, int64_t schema) {
    plantdb::TClientRecord out{String(o, "client"), {}};
    archive::TBatchRecord& r = out.record;
    r.id = Integer(o, "id", 1, kMaxMs);
    // Dereferencing is sound because a required time either has a value or throws.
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
        const std::string key = "t" + std::to_string(w + 1);
        // The key has to be there even without a result: null leaves r.results[w] as the record
        // was constructed, and anything else that is not an object is refused.
        const element result = Field(o, key);
        object fields;
        if (result.get(fields) == simdjson::SUCCESS) r.results[w] = Result(fields);
        else if (!result.is_null()) throw TBadPayload(Quoted(key) + " is not a result or null");
    }
    const auto outcome = archive::OutcomeFromText(String(o, "outcome"));
    if (!outcome || (schema < 2 && *outcome == archive::Outcome::EndedWithoutDischarge))
        throw TBadPayload("an unknown outcome");
    r.outcome = *outcome;
    // From schema 2 on both fields are mandatory. For a lower number they are not read, and the
    // record keeps its initial values.
    if (schema >= 2) {
        r.chartFull = Bool(o, "chartFull");
        r.revision = int32_t(Integer(o, "revision", 1));
    }
    r.steps = Curve<archive::TStep, int32_t>(o, "steps");
    r.ticks = Curve<archive::TTick, float>(o, "ticks");
    return out;
}

plantdb::TClientResult ResultMessage(const object& o) {
    // T1 only fills the place until "which" has been read below.
    plantdb::TClientResult out{String(o, "client"), Integer(o, "batch", 1, kMaxMs), archive::T1, Result(o),
                               String(o, "time")};
    const std::string which = String(o, "which");
    const auto it = std::find(archive::kWhichName.begin(), archive::kWhichName.end(), which);
    if (it == archive::kWhichName.end()) throw TBadPayload("\"which\" is not T1, T2 or T3");
    // The position in kWhichName becomes the enum value, so the names must stand in the order of
    // the enumerators. Save relies on the same order when it turns the value back into a name.
    out.which = archive::Which(it - archive::kWhichName.begin());
    // Called for its check alone: the time stays a text, but one without a valid offset throws.
    OffsetMinutes(out.time);
    return out;
}

// SCHEMA is one from OLDEST to NEWEST.
void CheckSchema(int64_t schema, int64_t oldest, int64_t newest) {
    if (schema >= oldest && schema <= newest) return;
    // With the limits 1 and 2 the text reads "schema 3, not 1 to 2"; with equal limits the range
    // shrinks to the one number.
    throw TBadPayload("schema " + std::to_string(schema) + ", not " + std::to_string(oldest) +
                      (oldest == newest ? "" : " to " + std::to_string(newest)));
}

}  // namespace

TMessage ParseMessage(std::string_view topic, std::string_view payload) {
    // Kept for the thread's next message: its buffers grow to the largest
    // record once.
    thread_local simdjson::dom::parser parser;
    element document;
    // The payload needs no padding of its own, since simdjson by default copies it into a padded
    // buffer where needed.
    if (const auto error = parser.parse(payload.data(), payload.size()).get(document); error != simdjson::SUCCESS)
        throw TBadPayload(std::string("not JSON: ") + simdjson::error_message(error));
    object o;
    if (document.get(o) != simdjson::SUCCESS) throw TBadPayload("not a JSON object");
    try {
        const int64_t schema = Integer(o, "schema");
        // Without a slash rfind returns npos, and adding 1 wraps to 0, so the whole topic is taken
        // as the kind.
        const std::string_view kind = topic.substr(topic.rfind('/') + 1);
        if (kind != "batch" && kind != "result") throw TBadPayload("a topic that is neither a batch nor a result");
        if (kind == "batch") CheckSchema(schema, kOldestRecordSchema, archive::kRecordJsonSchema);
        else CheckSchema(schema, archive::kResultJsonSchema, archive::kResultJsonSchema);
        if (String(o, "client").empty()) throw TBadPayload("an empty \"client\"");
        return kind == "batch" ? TMessage(Batch(o, schema)) : TMessage(ResultMessage(o));
    } catch (TBadPayload& e) {
        // Adds the client, where it can be read, to whatever fault occurred inside the object. The
        // exception is caught by reference and rethrown with a bare throw, so the caller gets this
        // same object with the name in it. Payloads that are not a JSON object fail before the try
        // and carry no client.
        std::string_view client;
        if (o.at_key("client").get(client) == simdjson::SUCCESS && client.find('\0') == std::string_view::npos)
            e.client = client;
        throw;
    }
}

const std::string& Client(const TMessage& message) {
    // The spelled-out return type matters: without it the lambda would return a copy, and the
    // reference handed out would dangle. The reference lives as long as the message.
    return std::visit([](const auto& m) -> const std::string& { return m.client; }, message);
}

void Save(plantdb::TPgStore& store, const TMessage& message) {
    if (const auto* batch = std::get_if<plantdb::TClientRecord>(&message)) {
        // A returned value means that the client's batch id is taken by another batch, and it is
        // that batch's start. Throwing it lets callers handle the conflict as a failure of this
        // message.
        if (const auto start = store.Save(*batch))
            throw THeldByAnother("batch " + std::to_string(batch->record.id) + " of " + batch->client +
                                 " already holds another batch (started " + archive::IsoText(*start) + ")");
        return;
    }
    const auto& result = std::get<plantdb::TClientResult>(message);
    // Here the store returns the result already held, whose text goes into the error.
    if (const auto held = store.Save(result))
        throw THeldByAnother(std::string(archive::kWhichName[result.which]) + " of batch " +
                             std::to_string(result.batch) + " of " + result.client + " already holds another result (" +
                             held->text + ")");
}

}  // namespace collect
