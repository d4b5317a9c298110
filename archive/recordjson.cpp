/*
 * Writes a batch record, or one of its results, as JSON through TJsonWriter. RecordJson wraps
 * RecordMembers in an object of its own, while other callers can put the same members into an
 * object they are writing. Both outboxes use RecordJson with the curve for a batch's message and
 * ResultJson for a result's. In the record, an end or result not there yet is written as null, so
 * its key is still present.
 */
#include "archive/recordjson.h"

#include <string_view>

namespace archive {

namespace {

// Writes two members, such as "end" and "endUtcMs"; both are null while the batch has no end.
void PutTime(TJsonWriter& json, std::string_view key, const std::optional<TWallTime>& time) {
    json.Key(key);
    if (time) json.String(IsoText(*time));
    else json.Null();
    json.Key(std::string(key) + "UtcMs");
    if (time) json.Number(time->utcMs);
    else json.Null();
}

void PutResult(TJsonWriter& json, std::string_view key, const std::optional<TResult>& result) {
    json.Key(key);
    if (!result) {
        json.Null();
        return;
    }
    json.BeginObject()
        .Key("text")
        .String(result->text)
        .Key("value")
        .Number(result->value)
        .Key("seconds")
        .Number(result->seconds)
        .Key("taken")
        .Bool(result->taken)
        .EndObject();
}

// VALUE picks the member that goes beside the milliseconds, so one function serves steps
// (displayed) and ticks (plant). A step at 1000 ms showing 42 becomes [1000,42].
template <typename Point, typename Value>
void PutCurve(TJsonWriter& json, std::string_view key, const std::vector<Point>& points, Value Point::*value) {
    json.Key(key).BeginArray();
    for (const Point& p : points) json.BeginArray().Number(p.ms).Number(p.*value).EndArray();
    json.EndArray();
}

}  // namespace

// Opens and closes no object: the caller must have begun one and must end it, as RecordJson does.
void RecordMembers(TJsonWriter& json, const TBatchRecord& r, bool withCurve) {
    json.Key("schema").Number(kRecordJsonSchema).Key("id").Number(r.id);
    PutTime(json, "start", r.start);
    PutTime(json, "end", r.end);
    json.Key("class").Number(r.batchClass);
    const std::pair<const char*, const std::string*> texts[] = {
        {"codes", &r.codes}, {"order", &r.order}, {"recipe", &r.recipe}, {"state", &r.state}, {"volume", &r.volume}};
    for (const auto& [key, text] : texts) json.Key(key).String(*text);
    const std::pair<const char*, int32_t> numbers[] = {
        {"level", r.level}, {"time1", r.time1}, {"time2", r.time2}, {"range", r.range}};
    for (const auto& [key, number] : numbers) json.Key(key).Number(number);
    PutResult(json, "t1", r.results[T1]);
    PutResult(json, "t2", r.results[T2]);
    PutResult(json, "t3", r.results[T3]);
    json.Key("outcome").String(OutcomeText(r.outcome));
    json.Key("chartFull").Bool(r.chartFull);
    json.Key("revision").Number(r.revision);
    // Without the curve the keys "steps" and "ticks" are left out, not written as empty arrays.
    if (withCurve) {
        PutCurve(json, "steps", r.steps, &TStep::displayed);
        PutCurve(json, "ticks", r.ticks, &TTick::plant);
    }
}

std::string RecordJson(const TBatchRecord& r, bool withCurve) {
    TJsonWriter json;
    json.BeginObject();
    RecordMembers(json, r, withCurve);
    return json.EndObject().Take();
}

// The result must be set, as the optional is read unchecked; Put and TStore::Save queue a result
// only once the record has it.
std::string ResultJson(const TBatchRecord& r, Which which) {
    const TResult& result = *r.results[which];
    // "time" is computed from the record, not read from a clock: a start at 14:03:07 and 95
    // seconds give 14:04:42. The seconds are widened to 64 bits before the step to milliseconds,
    // which could overflow 32.
    return TJsonWriter()
        .BeginObject()
        .Key("schema")
        .Number(kResultJsonSchema)
        .Key("batch")
        .Number(r.id)
        .Key("which")
        .String(kWhichName[which])
        .Key("text")
        .String(result.text)
        .Key("value")
        .Number(result.value)
        .Key("seconds")
        .Number(result.seconds)
        .Key("time")
        .String(IsoText({r.start.utcMs + int64_t{result.seconds} * 1000, r.start.offsetMinutes}))
        .Key("taken")
        .Bool(result.taken)
        .EndObject()
        .Take();
}

}  // namespace archive
