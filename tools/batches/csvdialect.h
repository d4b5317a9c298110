// --dialect: CSV written for the reader that opens it. The plain form is
// RFC 4180's, for scripts; the spreadsheet's forms are what a spreadsheet
// opens without an import dialog, in the user's locale or in the one named.
#pragma once

#include "tools/batches/csv.h"
#include "tools/batches/options.h"

#include <string>

namespace batches {

struct TCsvDialect {
    TCsvForm form;
    bool byteOrderMark = false;  // UTF-8's, so that a spreadsheet reads the texts as UTF-8
};

// --dialect: plain (the default); excel-comma (UTF-8 with its byte-order
// mark, comma and decimal point); excel-semicolon (the same with semicolon
// and decimal comma); excel, the one of those two whose decimal mark is
// that of the locale this process runs in (LC_ALL, LC_NUMERIC, LANG).
// Throws TUsageError for an unknown one.
TCsvDialect CsvDialectOf(const Args& args);

// What a file in DIALECT starts with, before its header.
std::string CsvStart(const TCsvDialect& dialect);

}  // namespace batches
