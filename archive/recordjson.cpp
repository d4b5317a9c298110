#include "archive/recordjson.h"

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdio>
#include <string_view>

namespace archive {

namespace {

// The length of the well-formed UTF-8 sequence at the front of TEXT, or 0.
size_t Utf8Length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return 1;
    size_t length = 4;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte: no overlong form, no surrogate
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

void PutString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const size_t length = Utf8Length(text);
        const char c = text[0];
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '"';
}

template <std::integral Number>
void PutNumber(std::string& out, Number value) {
    out += std::to_string(value);
}

// The shortest text that reads back as the same float; null for a value
// JSON cannot carry.
void PutNumber(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

void PutKey(std::string& out, std::string_view key) {
    if (out.back() != '{') out += ',';
    PutString(out, key);
    out += ':';
}

void PutBool(std::string& out, std::string_view key, bool value) {
    PutKey(out, key);
    out += value ? "true" : "false";
}

void PutTime(std::string& out, std::string_view key, const std::optional<TWallTime>& time) {
    PutKey(out, key);
    if (time) PutString(out, IsoText(*time));
    else out += "null";
    PutKey(out, std::string(key) + "UtcMs");
    if (time) PutNumber(out, time->utcMs);
    else out += "null";
}

void PutResult(std::string& out, std::string_view key, const std::optional<TResult>& result) {
    PutKey(out, key);
    if (!result) {
        out += "null";
        return;
    }
    out += '{';
    PutKey(out, "text");
    PutString(out, result->text);
    PutKey(out, "value");
    PutNumber(out, result->value);
    PutKey(out, "seconds");
    PutNumber(out, result->seconds);
    PutBool(out, "taken", result->taken);
    out += '}';
}

template <typename Point, typename Value>
void PutCurve(std::string& out, std::string_view key, const std::vector<Point>& points, Value Point::*value) {
    PutKey(out, key);
    out += '[';
    for (const Point& p : points) {
        if (out.back() != '[') out += ',';
        out += '[';
        PutNumber(out, p.ms);
        out += ',';
        PutNumber(out, p.*value);
        out += ']';
    }
    out += ']';
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out;
    PutString(out, text);
    return out;
}

std::string RecordJson(const TBatchRecord& r, bool withCurve) {
    std::string out = "{";
    PutKey(out, "schema");
    PutNumber(out, kRecordJsonSchema);
    PutKey(out, "id");
    PutNumber(out, r.id);
    PutTime(out, "start", r.start);
    PutTime(out, "end", r.end);
    PutKey(out, "class");
    PutNumber(out, r.batchClass);
    const std::pair<const char*, const std::string*> texts[] = {
        {"codes", &r.codes}, {"order", &r.order}, {"recipe", &r.recipe}, {"state", &r.state}, {"volume", &r.volume}};
    for (const auto& [key, text] : texts) {
        PutKey(out, key);
        PutString(out, *text);
    }
    const std::pair<const char*, int32_t> numbers[] = {
        {"level", r.level}, {"time1", r.time1}, {"time2", r.time2}, {"range", r.range}};
    for (const auto& [key, number] : numbers) {
        PutKey(out, key);
        PutNumber(out, number);
    }
    PutResult(out, "t1", r.results[T1]);
    PutResult(out, "t2", r.results[T2]);
    PutResult(out, "t3", r.results[T3]);
    PutKey(out, "outcome");
    PutString(out, OutcomeText(r.outcome));
    PutBool(out, "chartFull", r.chartFull);
    PutKey(out, "revision");
    PutNumber(out, r.revision);
    if (withCurve) {
        PutCurve(out, "steps", r.steps, &TStep::displayed);
        PutCurve(out, "ticks", r.ticks, &TTick::plant);
    }
    out += '}';
    return out;
}

std::string ResultJson(const TBatchRecord& r, Which which) {
    const TResult& result = *r.results[which];
    std::string out = "{";
    PutKey(out, "schema");
    PutNumber(out, kResultJsonSchema);
    PutKey(out, "batch");
    PutNumber(out, r.id);
    PutKey(out, "which");
    PutString(out, kWhichName[which]);
    PutKey(out, "text");
    PutString(out, result.text);
    PutKey(out, "value");
    PutNumber(out, result.value);
    PutKey(out, "seconds");
    PutNumber(out, result.seconds);
    PutKey(out, "time");
    PutString(out, IsoText({r.start.utcMs + int64_t{result.seconds} * 1000, r.start.offsetMinutes}));
    PutBool(out, "taken", result.taken);
    out += '}';
    return out;
}

}  // namespace archive
