// The record's JSON form: what other programs read, and what goes out to
// the plant's network. Its fields and their meaning stay as they are; a
// change that would alter one raises that form's "schema"
// (batch-record.schema.json describes the record, publish/schemas the
// messages).
#pragma once

#include "archive/jsonwriter.h"
#include "archive/record.h"

#include <string>

namespace archive {

// 2: "revision" and "chartFull"; a discharge seen is "discharged" whether or
// not the chart filled, and "ended without discharge" is new.
inline constexpr int kRecordJsonSchema = 2;
inline constexpr int kResultJsonSchema = 1;

// RECORD as one JSON object in UTF-8, on one line: every field, and with
// WITHCURVE its curve ("steps" [[ms, displayed]...], "ticks" [[ms, plant]...]).
// A later revision of the same batch says so in "revision".
// Bytes of a text that are not UTF-8 become U+FFFD.
std::string RecordJson(const TBatchRecord& record, bool withCurve);
// The same, as members of the object JSON is writing.
void RecordMembers(TJsonWriter& json, const TBatchRecord& record, bool withCurve);

// Result WHICH of RECORD (taken) as one JSON object: the batch's id, "T1"
// to "T3", the text, value and seconds, its wall-clock time (the batch's
// start and its seconds, at the start's offset) and whether the plant took
// it. The same record gives the same text, however often it is saved.
std::string ResultJson(const TBatchRecord& record, Which which);

}  // namespace archive
