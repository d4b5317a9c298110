// The JSON writer: texts escaped as JSON needs and read back as they were,
// numbers in their shortest exact form, members taken whole from an object
// already written.
#include "archive/jsonwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using archive::TJsonWriter;

TEST(JsonWriter, TextsAreEscapedWhereJsonNeedsItAndReadBackAsTheyWere) {
    struct Case {
        std::string text;
        std::string json;
    };
    // The explicit length of 15 keeps the text behind the embedded NUL; built from the bare
    // literal, the string would end after "nul".
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"so\"", "\"say \\\"so\\\"\""},
        {"C:\\data\\", "\"C:\\\\data\\\\\""},
        {std::string("nul\0tab\tline\r\n\x1f", 15), "\"nul\\u0000tab\\u0009line\\u000d\\u000a\\u001f\""},
        {"2,5 m\xC2\xB3 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F", "\"2,5 m\xC2\xB3 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Each text is wrapped in an array because a QJsonDocument holds an array or an object at
        // its top.
        const std::string json = TJsonWriter().BeginArray().String(c.text).EndArray().Take();
        EXPECT_EQ(json, "[" + c.json + "]");
        // A failed parse gives an empty array and so an empty string, which no case expects, so
        // malformed output fails here too.
        const QJsonArray read = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
        EXPECT_EQ(read.at(0).toString().toStdString(), c.text);
    }
}

TEST(JsonWriter, NumbersInTheirShortestExactFormAndNullWhereJsonHasNone) {
    // Shortest is judged in the argument's own type: 0.1F gives 0.1, whereas widened to double
    // first it would need 0.10000000149011612. The two integer limits show that neither signed nor
    // unsigned 64-bit values pass through a double, which would lose digits.
    const std::string json = TJsonWriter()
                                 .BeginArray()
                                 .Number(std::numeric_limits<int64_t>::min())
                                 .Number(std::numeric_limits<uint64_t>::max())
                                 .Number(int32_t{-7})
                                 .Number(0.1)
                                 .Number(0.1F)
                                 .Number(-12.345678F)
                                 .Number(1e-30)
                                 .Number(std::numeric_limits<double>::quiet_NaN())
                                 .Number(-std::numeric_limits<float>::infinity())
                                 .Bool(false)
                                 .Null()
                                 .EndArray()
                                 .Take();
    EXPECT_EQ(json, "[-9223372036854775808,18446744073709551615,-7,0.1,0.1,-12.345678,1e-30,null,null,false,null]");
}

TEST(JsonWriter, FixedDecimalsWrittenAllRoundedAndNullWhereJsonHasNone) {
    // The second argument is the count of decimals, padded with zeros where needed. 73.645 gives
    // 73.64 because the nearest double lies just below the half; 1e20 is written out in full,
    // without an exponent.
    const std::string json = TJsonWriter()
                                 .BeginArray()
                                 .Number(63.0, 2)
                                 .Number(73.645, 2)
                                 .Number(-0.854, 2)
                                 .Number(0.5, 4)
                                 .Number(1e20, 1)
                                 .Number(std::numeric_limits<double>::infinity(), 2)
                                 .EndArray()
                                 .Take();
    EXPECT_EQ(json, "[63.00,73.64,-0.85,0.5000,100000000000000000000.0,null]");
}

// Each element of a lined array on a line of its own, whatever it holds;
// what is inside an element stays on its line.
TEST(JsonWriter, LinedArraysPutEachElementOnALineOfItsOwn) {
    struct Case {
        std::string json, lined;
    };
    TJsonWriter points;
    points.BeginObject().Key("cl").Number(1).Key("points").BeginLinedArray();
    // Lining belongs to one nesting level: the plain array inside the element stays on its line,
    // and the 3 after it gets a line of its own again.
    points.BeginObject().Key("rules").BeginArray().Number(1).Number(2).EndArray().EndObject().Number(3);
    points.EndArray().EndObject();
    const Case cases[] = {
        {TJsonWriter().BeginLinedArray().EndArray().Take(), "[\n]"},
        {TJsonWriter().BeginLinedArray().Number(1).String("a,b").Null().EndArray().Take(), "[\n1,\n\"a,b\",\nnull\n]"},
        {points.Take(), "{\"cl\":1,\"points\":[\n{\"rules\":[1,2]},\n3\n]}"},
    };
    for (const Case& c : cases) {
        // The line break comes after the opening bracket, after each comma and before the closing
        // bracket, so an empty array is "[\n]".
        EXPECT_EQ(c.json, c.lined);
        EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(c.json)).isNull()) << c.json;
    }
}

TEST(JsonWriter, ObjectsAndArraysNestedAreSeparatedWhereTheyMeet) {
    TJsonWriter json;
    // A closed array or object counts as an element, so a comma follows it before the next one,
    // but none comes after an opening bracket or a key.
    json.BeginObject().Key("a").BeginArray().BeginArray().Number(1).Number(2).EndArray().BeginArray().EndArray();
    json.EndArray().Key("b").BeginObject().EndObject().Key("c").BeginObject().Key("d").Null().EndObject().EndObject();
    EXPECT_EQ(json.Take(), R"({"a":[[1,2],[]],"b":{},"c":{"d":null}})");
}

TEST(JsonWriter, MembersOfAnObjectWrittenBeforeAreTakenWhole) {
    // The values hold commas, brackets and escaped quotes inside strings, and one string ends in
    // an escaped backslash, so splitting members at bare punctuation would cut them wrongly.
    const std::string object = R"({"schema":1,"t":"a,\"b\"}",)"
                               R"("n":[1,{"x":"]"}],"o":{"p":2,"q":"\\"},"last":true})";
    struct Case {
        size_t from, to;
        std::string members;
    };
    // Members are counted from 0 and the end is exclusive: {1, 3} takes "t" and "n". The object
    // has five, so starting at 5 takes none.
    const Case cases[] = {
        {0, 1, R"("schema":1)"},
        {1, 3, R"("t":"a,\"b\"}","n":[1,{"x":"]"}])"},
        {3, std::string_view::npos, R"("o":{"p":2,"q":"\\"},"last":true)"},
        {5, std::string_view::npos, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        TJsonWriter json;
        json.BeginObject().Key("before").Number(0).Members(object, c.from, c.to).Key("after").Number(9).EndObject();
        // An empty range must leave no stray comma between its neighbours.
        const std::string inner = c.members.empty() ? "" : c.members + ",";
        EXPECT_EQ(json.Take(), R"({"before":0,)" + inner + R"("after":9})");
    }
    TJsonWriter all;
    // Two ranges of one object around a new member insert it after the first; without an end, the
    // range runs on past member 1.
    all.BeginObject().Members(object, 0, 1).Key("client").String("m").Members(object, 1).EndObject();
    EXPECT_EQ(all.Take().substr(0, 28), R"({"schema":1,"client":"m","t")");
    EXPECT_EQ(TJsonWriter().BeginObject().Members("{}", 0).EndObject().Take(), "{}");
}

}  // namespace
