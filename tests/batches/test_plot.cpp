// plot: the picture files and the faults.
#include "tests/batches/fixture.h"
#include "tools/batches/curveplot.h"
#include "tools/batches/pictures.h"

#include "archive/store.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

// Runs the plot verb on the fixture archive and compares the file it writes, pixel for pixel, with
// a picture drawn in the test by PlotBatches or PlotMean. The expected picture comes from the same
// records, read back through Stored, so what is tested is the choice of batches, their order and
// the file format, not the look of the drawing. Refused input is judged by exit code, message and
// the absence of a file.
constexpr batches::TRun kPlot{"plot", batches::RunPlot};

class Plot : public batchtests::FixtureArchive {
protected:
    // Keeps the order of the ids, which decides the picture. Each id must be in the archive, as
    // the result of Batch is dereferenced unchecked.
    std::vector<archive::TBatchRecord> Stored(std::vector<int64_t> ids) const {
        auto store = archive::TStore::OpenForReading(path());
        std::vector<archive::TBatchRecord> records;
        for (int64_t id : ids) records.push_back(*store->Batch(id, true));
        return records;
    }
    // QImage's comparison also takes the pixel format into account, and a PNG may load in another
    // one, hence the conversion.
    QImage Read(const std::string& name) const {
        return QImage(QString::fromStdString((out / name).string())).convertToFormat(QImage::Format_RGB32);
    }
    testsupport::TempDir out;
};

TEST_F(Plot, BatchesNamedToPng) {
    const batchtests::TRun one = Run(kPlot, {"3", "--as-chart", "-o", (out / "one.png").string()});
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(Read("one.png"), batches::PlotBatches(Stored({3})));
    // In the order named: the first is the chart, the others over it.
    ASSERT_EQ(Run(kPlot, {"3", "1", "2", "--as-chart", "-o", (out / "three.PNG").string()}).code, 0);
    // The ending in capitals shows that the file type is found whatever the case.
    EXPECT_EQ(Read("three.PNG"), batches::PlotBatches(Stored({3, 1, 2})));
}

TEST_F(Plot, TheSamePictureAsSvg) {
    const std::string file = (out / "two.svg").string();
    ASSERT_EQ(Run(kPlot, {"1", "3", "--as-chart", "-o", file}).code, 0);
    const QImage expected = batches::PlotBatches(Stored({1, 3}));
    QSvgRenderer svg(QString::fromStdString(file));
    ASSERT_TRUE(svg.isValid());
    // With the view box equal to the image's rectangle, render below draws at scale 1. The width
    // in the file follows: 101.6 mm / 25.4 = 4 inches, and 4 * 96 = 384 pixels.
    EXPECT_EQ(svg.viewBox(), expected.rect());
    // Its size at 96 dpi, a pixel a CSS pixel.
    EXPECT_NE(testsupport::ReadFile(file).find("<svg width=\"101.6mm\""), std::string::npos);
    QImage drawn(expected.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it needs a ground before the comparison.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    EXPECT_EQ(drawn, expected);
}

TEST_F(Plot, ARecipesBatchesInAPeriodWithTheirMean) {
    ASSERT_EQ(
        Run(kPlot, {"--recipe", "R12", "--since", "2026-12-16", "--as-chart", "-o", (out / "mean.png").string()}).code,
        0);
    // The two times in the caption are the starts of batches 3 and 4, not the end of either.
    EXPECT_EQ(Read("mean.png"), batches::PlotMean(Stored({3, 4}),
                                                  "recipe R12, 2 batches, 2026-12-16T09:15:00+01:00 to "
                                                  "2026-12-16T13:00:00+01:00"));
}

TEST_F(Plot, BadInputOneLineAndNoFile) {
    struct Case {
        std::vector<std::string> words;
        int code;
        std::string err;
    };
    const std::string png = (out / "p.png").string();
    // Code 2 is for words that make no valid request, 1 for a valid one that cannot be met, such
    // as an unknown batch or a missing directory.
    const Case cases[] = {
        {{"1"}, 2, "kordavo-batches: plot needs -o FILE.png or -o FILE.svg\n"},
        {{"1", "-o", (out / "p.gif").string()}, 2, "give a file ending in .png or .svg"},
        {{"-o", png}, 2, "plot takes batch ids, or --recipe R with its period, not both\n"},
        {{"1", "--recipe", "R12", "-o", png}, 2, "not both"},
        {{"1", "--since", "today", "-o", png}, 2, "give --recipe R too"},
        {{"x1", "-o", png}, 2, "kordavo-batches: malformed batch id 'x1'\n"},
        {{"0", "-o", png}, 2, "malformed batch id '0'"},
        {{"1", "--since", "someday", "--recipe", "R12", "-o", png}, 2, "malformed --since"},
        {{"1", "99", "-o", png}, 1, "kordavo-batches: no batch 99 in the archive\n"},
        {{"--recipe", "R12", "--since", "1h", "-o", png}, 1, "no batch of recipe R12 in the period"},
        {{"1", "-o", (out / "missing" / "p.png").string()}, 1, "cannot write " + (out / "missing" / "p.png").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const batchtests::TRun run = Run(kPlot, c.words);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

}  // namespace
