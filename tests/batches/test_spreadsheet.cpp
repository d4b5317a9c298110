// The CSV forms opened by the readers a plant uses: LibreOffice, in an
// English and in a German profile, and Python's csv module.
#include "tests/batches/csvread.h"
#include "tests/batches/fixture.h"
#include "tests/e2e/process.h"
#include "tools/batches/batchrow.h"
#include "tools/batches/commands.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

namespace fs = std::filesystem;

constexpr batches::TRun kList{"list", batches::RunList};
constexpr batches::TRun kShow{"show", batches::RunShow};
constexpr batches::TRun kStats{"stats", batches::RunStats};

// A cell as the spreadsheet took it: "float", "date", "string" or empty, its
// value ("1.95", "2026-12-15T08:00:00") and the text it shows.
struct TCell {
    std::string type, value, text;
};
using Sheet = std::vector<std::vector<TCell>>;

// The first table of a flat OpenDocument spreadsheet.
Sheet ReadFods(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    Sheet sheet;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"table") break;
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"table-row") sheet.emplace_back();
        if (xml.name() != u"table-cell" || sheet.empty()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        TCell cell{a.value("office:value-type").toString().toStdString(),
                   (a.hasAttribute("office:date-value") ? a.value("office:date-value") : a.value("office:value"))
                       .toString()
                       .toStdString(),
                   xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toStdString()};
        const int repeated = std::max(1, a.value("table:number-columns-repeated").toInt());
        for (int i = 0; i < repeated && (repeated < 100 || !cell.type.empty()); ++i) sheet.back().push_back(cell);
    }
    return sheet;
}

std::optional<fs::path> Soffice() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"})
        if (fs::exists(fs::path(dir) / "soffice")) return fs::path(dir) / "soffice";
    return std::nullopt;
}

// A LibreOffice profile of its own in DIR whose locale is LOCALE ("en-US", "de-DE").
fs::path Profile(const fs::path& dir, const std::string& locale) {
    const fs::path profile = dir / ("profile-" + locale);
    fs::create_directories(profile / "user");
    testsupport::WriteFile(profile / "user" / "registrymodifications.xcu",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                           "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" "
                           "oor:op=\"fuse\"><value>" +
                               locale + "</value></prop></item>\n</oor:items>\n");
    return profile;
}

// CSV opened in LibreOffice with the profile's locale on a UTF-8 desktop, as
// its import takes a file it is told the separator of (the rest left to it:
// the character set, the locale's numbers; special numbers, such as times,
// recognised), and saved as a flat spreadsheet.
Sheet OpenInLibreOffice(const fs::path& soffice, const fs::path& profile, const fs::path& csv, char separator) {
    const fs::path out = csv.parent_path() / ("out-" + profile.filename().string());
    const int code = e2e::Run({soffice.string(), "-env:UserInstallation=file://" + profile.string(), "--headless",
                               "--infilter=CSV:" + std::to_string(int(separator)) + ",34,,1,,0,false,true",
                               "--convert-to", "fods", "--outdir", out.string(), csv.string()},
                              {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"HOME", profile.string()}});
    EXPECT_EQ(code, 0);
    return ReadFods(out / (csv.stem().string() + ".fods"));
}

// CSV read by Python's csv module, with the separator given and the
// byte-order mark taken away as utf-8-sig does.
batchtests::CsvRows ReadWithPython(const fs::path& csv, char separator) {
    const fs::path out = csv.string() + ".python";
    const int code =
        e2e::Run({"python3", "-c",
                  "import csv, sys\n"
                  "rows = csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline=''), delimiter=sys.argv[2])\n"
                  "csv.writer(open(sys.argv[3], 'w', encoding='utf-8', newline='')).writerows(rows)\n",
                  csv.string(), std::string(1, separator), out.string()},
                 {});
    EXPECT_EQ(code, 0);
    return batchtests::ReadCsv(testsupport::ReadFile(out));
}

class Spreadsheet : public batchtests::FixtureArchive {
protected:
    testsupport::TempDir dir;
};

// Each form, in the locale it is for: every number column reads as a number
// of the value written, every text as written, the local times as times.
TEST_F(Spreadsheet, NumbersAsNumbersAndTextsAsTextsInEnglishAndGerman) {
    const std::optional<fs::path> soffice = Soffice();
    if (!soffice) GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/setup installs it";
    struct Case {
        const char* name;
        std::vector<std::string> words;  // the command after kordavo-batches
        const char* locale;
        char separator;
        std::vector<size_t> numbers;  // the columns that hold numbers
        std::vector<size_t> times;    // those that hold local times
    };
    const std::vector<size_t> listNumbers = {0, 3, 12, 13, 14, 15, 16, 17, 18, 19};
    const Case cases[] = {
        {"list-en", {"list", "--wide", "--dialect", "excel-comma"}, "en-US", ',', listNumbers, {20, 21}},
        {"list-de", {"list", "--wide", "--dialect", "excel-semicolon"}, "de-DE", ';', listNumbers, {20, 21}},
        {"curve-en", {"show", "1", "--curve", "--dialect", "excel-comma"}, "en-US", ',', {0, 1, 2}, {}},
        {"curve-de", {"show", "1", "--curve", "--dialect", "excel-semicolon"}, "de-DE", ';', {0, 1, 2}, {}},
        {"stats-de", {"stats", "--by", "recipe", "--dialect", "excel-semicolon"}, "de-DE", ';', {1, 2, 3, 5, 6}, {}},
    };
    const std::map<std::string, const batches::TRun*> commands = {
        {"list", &kList}, {"show", &kShow}, {"stats", &kStats}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const batchtests::TRun run =
            Run(*commands.at(c.words[0]), std::vector<std::string>(c.words.begin() + 1, c.words.end()));
        ASSERT_EQ(run.code, 0) << run.err;
        const fs::path csv = dir / (std::string(c.name) + ".csv");
        testsupport::WriteFile(csv, run.out);
        // What was written, as the plain form has it: the numbers with a point.
        batchtests::CsvRows written = ReadWithPython(csv, c.separator);
        ASSERT_GT(written.size(), 1U);
        for (auto& row : written)
            for (size_t n : c.numbers)
                if (n < row.size() && c.separator == ';') std::replace(row[n].begin(), row[n].end(), ',', '.');
        const Sheet sheet = OpenInLibreOffice(*soffice, Profile(dir.path(), c.locale), csv, c.separator);
        ASSERT_EQ(sheet.size(), written.size());
        EXPECT_EQ(sheet[0][0].text, written[0][0]);  // no byte-order mark left in the first cell
        for (size_t r = 1; r < written.size(); ++r) {
            for (size_t col = 0; col < written[r].size(); ++col) {
                SCOPED_TRACE("row " + std::to_string(r) + " column " + written[0][col]);
                const std::string& cell = written[r][col];
                if (cell.empty()) continue;
                ASSERT_LT(col, sheet[r].size());
                const TCell& read = sheet[r][col];
                const bool number = std::count(c.numbers.begin(), c.numbers.end(), col) > 0;
                const bool time = std::count(c.times.begin(), c.times.end(), col) > 0;
                if (number) {
                    ASSERT_EQ(read.type, "float");
                    EXPECT_DOUBLE_EQ(std::stod(read.value), std::stod(cell));
                } else if (time) {
                    std::string iso = cell;
                    iso[10] = 'T';
                    EXPECT_EQ(read.type, "date");
                    EXPECT_EQ(read.value, iso);
                } else if (cell.find("°") != std::string::npos) {
                    EXPECT_EQ(read.type, "string");
                    EXPECT_EQ(read.text, cell);
                }
            }
        }
    }
}

// Python's csv module reads each form back to the plain form's fields, the
// decimal mark aside; the spreadsheet's forms start with UTF-8's byte-order
// mark and end their lines in CR LF.
TEST_F(Spreadsheet, PythonReadsEachFormAsThePlainOne) {
    const batchtests::TRun plain = Run(kList, {"--wide", "--format", "csv"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    const batchtests::CsvRows expected = batchtests::ReadCsv(plain.out);
    ASSERT_EQ(expected[0].size(), 22U);
    for (const auto& [dialect, separator] : {std::pair("excel-comma", ','), std::pair("excel-semicolon", ';')}) {
        SCOPED_TRACE(dialect);
        const batchtests::TRun run = Run(kList, {"--wide", "--dialect", dialect});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, 5), "\xEF\xBB\xBFid");
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), std::count(run.out.begin(), run.out.end(), '\r'));
        const fs::path csv = dir / (std::string(dialect) + ".csv");
        testsupport::WriteFile(csv, run.out);
        batchtests::CsvRows read = ReadWithPython(csv, separator);
        if (separator == ';')
            for (auto& row : read)
                for (size_t col = 12; col < 20 && col < row.size(); ++col)
                    std::replace(row[col].begin(), row[col].end(), ',', '.');
        EXPECT_EQ(read, expected);
    }
}

}  // namespace
