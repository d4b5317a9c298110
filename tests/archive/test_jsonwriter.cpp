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
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"so\"", "\"say \\\"so\\\"\""},
        {"C:\\data\\", "\"C:\\\\data\\\\\""},
        {std::string("nul\0tab\tline\r\n\x1f", 15), "\"nul\\u0000tab\\u0009line\\u000d\\u000a\\u001f\""},
        {"2,5 m\xC2\xB3 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F", "\"2,5 m\xC2\xB3 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string json = TJsonWriter().BeginArray().String(c.text).EndArray().Take();
        EXPECT_EQ(json, "[" + c.json + "]");
        const QJsonArray read = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
        EXPECT_EQ(read.at(0).toString().toStdString(), c.text);
    }
}

TEST(JsonWriter, NumbersInTheirShortestExactFormAndNullWhereJsonHasNone) {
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

TEST(JsonWriter, ObjectsAndArraysNestedAreSeparatedWhereTheyMeet) {
    TJsonWriter json;
    json.BeginObject().Key("a").BeginArray().BeginArray().Number(1).Number(2).EndArray().BeginArray().EndArray();
    json.EndArray().Key("b").BeginObject().EndObject().Key("c").BeginObject().Key("d").Null().EndObject().EndObject();
    EXPECT_EQ(json.Take(), R"({"a":[[1,2],[]],"b":{},"c":{"d":null}})");
}

TEST(JsonWriter, MembersOfAnObjectWrittenBeforeAreTakenWhole) {
    const std::string object = R"({"schema":1,"t":"a,\"b\"}",)"
                               R"("n":[1,{"x":"]"}],"o":{"p":2,"q":"\\"},"last":true})";
    struct Case {
        size_t from, to;
        std::string members;
    };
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
        const std::string inner = c.members.empty() ? "" : c.members + ",";
        EXPECT_EQ(json.Take(), R"({"before":0,)" + inner + R"("after":9})");
    }
    TJsonWriter all;
    all.BeginObject().Members(object, 0, 1).Key("client").String("m").Members(object, 1).EndObject();
    EXPECT_EQ(all.Take().substr(0, 28), R"({"schema":1,"client":"m","t")");
    EXPECT_EQ(TJsonWriter().BeginObject().Members("{}", 0).EndObject().Take(), "{}");
}

}  // namespace
