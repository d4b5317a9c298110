/*
 * Turns the --dialect option into a separator, a decimal mark and a byte-order mark, asking the
 * system's locale only for plain "excel".
 */
#include "tools/batches/csvdialect.h"

#include <locale>
#include <stdexcept>

namespace batches {

namespace {

constexpr TCsvDialect kPlain{};
constexpr TCsvDialect kExcelComma{{',', '.'}, true};
constexpr TCsvDialect kExcelSemicolon{{';', ','}, true};

// The decimal mark of the user's locale; a point where it names none this
// computer has.
char LocaleDecimalMark() {
    try {
        // The empty name asks for the locale of the environment; a default-made std::locale would
        // be the program's global one.
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::runtime_error&) {
        return '.';
    }
}

}  // namespace

TCsvDialect CsvDialectOf(const Args& args) {
    const std::string name = args.Value(kDialectOption.name).value_or("plain");
    if (name == "plain") return kPlain;
    if (name == "excel-comma") return kExcelComma;
    if (name == "excel-semicolon") return kExcelSemicolon;
    // A decimal comma goes with the semicolon, so 72,5 needs no quotes; any other mark takes the
    // comma form.
    if (name == "excel") return LocaleDecimalMark() == ',' ? kExcelSemicolon : kExcelComma;
    throw TUsageError("unknown --dialect '" + name + "': give plain, excel, excel-comma or excel-semicolon");
}

std::string CsvStart(const TCsvDialect& dialect) { return dialect.byteOrderMark ? "\xEF\xBB\xBF" : ""; }

}  // namespace batches
