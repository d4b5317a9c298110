// control: the chart's CSV on batches whose limits are known by hand, its
// picture at computed coordinates, the faults.
#include "tests/batches/fixture.h"
#include "tests/batches/pixels.h"
#include "tools/batches/controlpicture.h"
#include "tools/batches/palette.h"
#include "tools/batches/pictures.h"

#include "archive/store.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Run looks the name up to learn which options to parse, then calls the function given here.
constexpr batches::TRun kControl{"control", batches::RunControl};

// Beside the fixture's R12 batches 1 and 3 (T1 65 and 61, class 2, level
// 70): batches 10 to 14 of 2026-12-20 at +01:00, every ten minutes, T1 60,
// 75, none, 62, 61.
class Control : public batchtests::FixtureArchive {
protected:
    // The base's constructor has already made the archive, so Add can save into it here.
    Control() {
        const std::optional<int32_t> values[] = {60, 75, std::nullopt, 62, 61};
        for (int i = 0; i < 5; ++i) {
            archive::TBatchRecord r = batchtests::FixtureRecords()[0];
            r.id = 10 + i;
            // The seconds still fit an int; the factor is 64 bits wide because the milliseconds,
            // about 1.8e12, would not.
            r.start = {(1797750000 + 600 * i) * int64_t{1000}, 60};  // 2026-12-20T08:00:00+01:00
            r.end = archive::TWallTime{r.start.utcMs + 120000, 60};
            // The copied batch has a T1 of 65, which would otherwise appear as batch 12's. T2 and
            // T3 stay as copied.
            r.results[archive::T1] = std::nullopt;
            if (values[i]) r.results[archive::T1] = archive::TResult{"", *values[i], 6, true};
            Add(r);
        }
    }
    // For the pictures the commands write, apart from the archive's folder.
    testsupport::TempDir out;
};

constexpr char kHeader[] = "id,start,value,moving_range,cl,ucl,lcl,rules\r\n";

// The same four points are printed in both cases; only the source of the limits changes. Batch 12
// has no T1 and gets no row, and the moving range passes over it: batch 13 shows 75 - 62 = 13. The
// first point has no predecessor, so its moving range is empty.
TEST_F(Control, CsvWithTheLimitsOfThePeriodOrOfABaseline) {
    struct Case {
        std::vector<std::string> words;
        std::string cells;  // each row's cl, ucl, lcl
        std::string rule;   // batch 11's rules
    };
    const Case cases[] = {
        // Mean 258 / 4 = 64.50; moving ranges 15, 13, 1, mean 29 / 3; 3 sigma
        // = 29 / 1.128 = 25.709.
        {{}, "64.50,90.21,38.79", ""},
        // Batches 1 and 3: mean 63, moving range 4, 3 sigma = 12 / 1.128 =
        // 10.638; 75 lies beyond it.
        {{"--baseline", "2026-12-15..2026-12-17"}, "63.00,73.64,52.36", "1"},
    };
    for (const Case& c : cases) {
        // Starting at the 20th leaves batches 1 and 3 out of the points, so they can affect the
        // chart only as a baseline.
        std::vector<std::string> words = {"--result", "t1",         "--recipe", "R12",
                                          "--since",  "2026-12-20", "--format", "csv"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const batchtests::TRun run = Run(kControl, words);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, std::string(kHeader) + "10,2026-12-20T08:00:00+01:00,60,," + c.cells + ",\r\n" +
                               "11,2026-12-20T08:10:00+01:00,75,15," + c.cells + "," + c.rule + "\r\n" +
                               "13,2026-12-20T08:30:00+01:00,62,13," + c.cells + ",\r\n" +
                               "14,2026-12-20T08:40:00+01:00,61,1," + c.cells + ",\r\n");
    }
}

// The class narrows the baseline too: with batch 2 (class 1, T1 55) between 65 and 61 the ranges
// would be 10 and 6, not the single 4. From that 4 follow sigma 4 / 1.128 = 3.55 and the range's
// upper limit 3.267 * 4 = 13.07.
TEST_F(Control, JsonOfAClass) {
    const batchtests::TRun json = Run(kControl, {"--result", "t1", "--class", "2", "--since", "2026-12-20",
                                                 "--baseline", "2026-12-15..2026-12-17", "--format", "json"});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("{\"result\":\"t1\",\"cl\":63.00,\"ucl\":73.64,\"lcl\":52.36,\"sigma\":3.55,"
                            "\"mr_mean\":4.00,\"mr_ucl\":13.07,\"points\":["),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"id\":11,\"start\":\"2026-12-20T08:10:00+01:00\",\"value\":75,\"moving_range\":15,"
                            "\"rules\":[1]}"),
              std::string::npos)
        << json.out;
}

// The picture's points and lines where the layout puts them; its labels
// apart although the threshold (70) lies near the UCL (73.64).
TEST_F(Control, ThePictureAtItsComputedCoordinates) {
    const std::string png = (out / "control.png").string();
    const batchtests::TRun run =
        Run(kControl, {"--result", "t1", "--recipe", "R12", "--since", "2026-12-20", "--baseline",
                       "2026-12-15..2026-12-17", "-o", png, "--size", "700x250"});
    ASSERT_EQ(run.code, 0) << run.err;
    // One known pixel format for the colour comparisons. A file that cannot be loaded gives a null
    // image, which the size check stops before pixels are read.
    const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(700, 250));

    // Lays the chart out a second time from the same batches, to learn where the command must have
    // drawn. The size has to equal the one given with --size, or the coordinates would not match.
    auto store = archive::TStore::OpenForReading(path());
    archive::TFilter recipe;
    recipe.recipe = "R12";
    archive::TFilter since = recipe, baseline = recipe;
    since.sinceUtcMs = 1797721200000;  // 2026-12-20T00:00+01:00
    // Later than the command's baseline end of the 17th, but no R12 batch lies between, so both
    // take batches 1 and 3.
    baseline.untilUtcMs = since.sinceUtcMs;
    const std::vector<archive::TBatchRecord> records = store->List(since), reference = store->List(baseline);
    const auto chart = batches::ControlChartOf(records, archive::T1, &reference);
    const batches::TControlPicture picture = batches::LayOutControl(*chart, {700, 250});
    const batches::TControlLayout& l = picture.layout;

    const auto near = [&](double x, double y, QColor colour, int tolerance, int along = 0) {
        return batchtests::Near(image, x, y, colour, tolerance, along);
    };
    const QColor blue = batchtests::Of(batches::kBlue), vermilion = batchtests::Of(batches::kVermilion);
    // X takes the point's place in the chart, not the batch's id: place 2 is batch 13, since batch
    // 12 has no T1.
    EXPECT_TRUE(near(l.X(0), l.Y(60), blue, 30));           // the first point
    EXPECT_TRUE(near(l.X(1), l.Y(75), blue, 30));           // the one beyond the UCL,
    EXPECT_TRUE(near(l.X(1) + 6, l.Y(75), vermilion, 90));  // ringed
    EXPECT_TRUE(near(l.X(2), l.RangeY(13), blue, 30));      // a moving range
    // Past the last point: the centre line, the threshold.
    const double free = (l.X(3) + l.individuals.right()) / 2;
    EXPECT_TRUE(near(free, l.Y(63), Qt::black, 120));
    EXPECT_TRUE(near(free, l.Y(70), vermilion, 90, 8));
    // Halfway between the two lines there must be nothing dark, which shows that the checks above
    // do not pass just anywhere.
    EXPECT_FALSE(near(free, (l.Y(63) + l.Y(70)) / 2, Qt::black, 120));

    std::vector<QString> texts;
    // Compares each label with the others and tells them apart by address, so two labels with
    // equal text would still be checked.
    for (const batches::TLineLabel& a : picture.labels) {
        texts.push_back(a.text);
        for (const batches::TLineLabel& b : picture.labels) {
            if (&a == &b) continue;
            EXPECT_FALSE(a.box.intersects(b.box)) << a.text.toStdString() << " / " << b.text.toStdString();
        }
    }
    // The order matters as well: the check after this takes the UCL as label 0 and the threshold
    // as label 3.
    EXPECT_EQ(texts, (std::vector<QString>{"UCL 73.64", "CL 63.00", "LCL 52.36", "threshold 70 (class 2)", "UCL 13.07",
                                           "MR 4.00"}));
    // Where each wanted to be, the threshold's and the UCL's would overlap.
    EXPECT_LT(std::abs(picture.labels[0].lineY - picture.labels[3].lineY), picture.labels[0].box.height());
}

// Without --since or a baseline the six T1 values 65, 61, 60, 75, 62 and 61 set the limits: mean
// 64, mean range 34 / 5 = 6.8, so the UCL is 64 + 20.4 / 1.128 = 82.09.
TEST_F(Control, SvgOfPathsAndText) {
    const std::string svg = (out / "control.svg").string();
    ASSERT_EQ(Run(kControl, {"--result", "t1", "--recipe", "R12", "-o", svg}).code, 0);
    const std::string text = testsupport::ReadFile(svg);
    EXPECT_NE(text.find("<path"), std::string::npos);
    EXPECT_NE(text.find(">UCL 82.09</text>"), std::string::npos);
    EXPECT_NE(text.find(">threshold 70 (class 2)</text>"), std::string::npos);
    // No embedded bitmap: the drawing stays scalable.
    EXPECT_EQ(text.find("<image"), std::string::npos);
}

TEST_F(Control, BadInputOneLine) {
    struct Case {
        std::vector<std::string> words;
        int code;
        std::string err;
    };
    const std::string png = (out / "c.png").string();
    // Code 2 is for options that are wrong or do not go together, code 1 for good ones that leave
    // too few batches. R7 has one batch, with T1 alone, so it yields no T3 and just one value for
    // a baseline. The last case has a usable baseline but no points, as R12's first batch is of
    // the 15th itself.
    const Case cases[] = {
        {{"--format", "csv"}, 2, "control needs --result t1, t2 or t3"},
        {{"--result", "t4", "--format", "csv"}, 2, "unknown --result 't4'"},
        {{"--result", "t1"}, 2, "control needs -o FILE.png, -o FILE.svg or --format csv|json"},
        {{"--result", "t1", "--format", "table"}, 2, "not a table"},
        {{"--result", "t1", "-o", (out / "c.gif").string()}, 2, "give a file ending in .png or .svg"},
        {{"--result", "t1", "--recipe", "R12", "--order", "4711", "--format", "csv"}, 2, "give one of them"},
        {{"--result", "t1", "--class", "x", "--format", "csv"}, 2, "malformed --class 'x'"},
        {{"--result", "t1", "--baseline", "2026-12-17..2026-12-15", "--format", "csv"}, 2, "malformed --baseline"},
        {{"--result", "t1", "--size", "20x10", "-o", png}, 2, "malformed --size '20x10'"},
        {{"--result", "t3", "--recipe", "R7", "--format", "csv"}, 1, "fewer than two batches with T3"},
        // R1 is part of R12's name, not the whole of it.
        {{"--result", "t1", "--recipe", "R1", "--exact", "--format", "csv"}, 1, "fewer than two batches with T1"},
        {{"--result", "t1", "--recipe", "R7", "--baseline", "2026-12-15..2026-12-17", "-o", png},
         1,
         "fewer than two batches with T1 in the baseline"},
        {{"--result", "t1", "--recipe", "R12", "--until", "2026-12-15", "--baseline", "2026-12-15..2026-12-17", "-o",
          png},
         1,
         "no batch with T1 among those chosen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const batchtests::TRun run = Run(kControl, c.words);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // One newline means one line: neither a second message nor a usage text may follow.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        // The cases share this path, and a command that fails must not leave a picture there.
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

}  // namespace
