// The report's content and its pages.
#include "tools/batches/batchrow.h"
#include "tools/batches/curveplot.h"
#include "tools/batches/outfile.h"
#include "tools/batches/report.h"
#include "tools/batches/timeplot.h"

#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace batches {

namespace {

// Where the report's columns sit in a listing's row (kBatchColumns).
constexpr std::array<size_t, kReportColumns.size()> kFromListing = {0, 1, 5, 4, 8, 9, 10, 11};

// Layout at 96 dots an inch: the columns' widths, the pictures at half the
// chart's size.
constexpr int kDpi = 96;
constexpr std::array<int, kReportColumns.size()> kColumnWidths = {50, 190, 100, 100, 80, 80, 80, 100};
constexpr int kTableWidth = 780;
constexpr int kPictureWidth = kChartWidth / 2;
constexpr int kLine = 18;

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Mean, deviation, minimum, maximum; empty when there is nothing.
std::vector<std::string> Spread(const archive::TSummary& s) {
    if (s.count == 0) return {"", "", "", ""};
    return {Fixed(s.mean), s.deviation ? Fixed(*s.deviation) : "", std::to_string(s.min), std::to_string(s.max)};
}

class TPages {
public:
    TPages(QPdfWriter& pdf, const TReport& report)
        : pdf_(pdf), painter_(&pdf), area_(pdf.pageLayout().paintRectPixels(kDpi)), report_(report) {
        painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    }

    void Print() {
        Text(0, kTableWidth, report_.title, 12, true);
        y_ += 2 * kLine;
        Text(0, kTableWidth, report_.statsTitle + ": " + report_.statsSummary, 9, true);
        y_ += kLine;
        Row(kStatsColumns, 70, true);
        for (const auto& row : report_.stats) Row(row, 70, false);
        y_ += kLine;
        Header();
        const int height = kChartHeight / 2 + 4;
        for (size_t n = 0; n < report_.rows.size(); ++n) {
            if (y_ + height > area_.height()) NewPage();
            painter_.drawImage(QRect(kTableWidth, y_, kPictureWidth, kChartHeight / 2), report_.pictures[n]);
            Row(report_.rows[n], 0, false, height);
        }
    }

private:
    void NewPage() {
        pdf_.newPage();
        y_ = 0;
        Header();
    }
    void Header() { Row(kReportColumns, 0, true); }

    template <typename Cells>
    void Row(const Cells& cells, int width, bool bold, int height = kLine) {
        int x = 0;
        for (size_t c = 0; c < cells.size(); ++c) {
            const int w = width ? width : kColumnWidths[c];
            Text(x, w - 6, cells[c], 9, bold, height);
            x += w;
        }
        y_ += height;
        if (bold) painter_.drawLine(0, y_ - 2, x, y_ - 2);
    }

    void Text(int x, int width, const std::string& text, int points, bool bold, int height = kLine) {
        QFont font("DejaVu Sans", points);
        font.setBold(bold);
        painter_.setFont(font);
        const QString elided = painter_.fontMetrics().elidedText(QString::fromStdString(text), Qt::ElideRight, width);
        painter_.drawText(QRect(x, y_, width, height), Qt::AlignLeft | Qt::AlignVCenter, elided);
    }

    QPdfWriter& pdf_;
    QPainter painter_;
    QRect area_;
    const TReport& report_;
    int y_ = 0;
};

}  // namespace

std::string StatsSummary(const archive::TGroupStats& stats) {
    return std::to_string(stats.batches) + " batches, " + std::to_string(stats.discharged) + " discharged, " +
           std::to_string(stats.above) + " with a result above its class's threshold";
}

std::vector<std::vector<std::string>> StatsRows(const archive::TGroupStats& stats) {
    std::vector<std::vector<std::string>> rows;
    for (int w : {archive::T1, archive::T2, archive::T3}) {
        const archive::TResultStats& r = stats.results[w];
        std::vector<std::string>& row = rows.emplace_back();
        row = {archive::kWhichName[w], std::to_string(r.value.count)};
        for (const archive::TSummary* s : {&r.value, &r.seconds})
            for (std::string& cell : Spread(*s)) row.push_back(std::move(cell));
        row.push_back(std::to_string(r.above));
    }
    return rows;
}

TReport MakeReport(archive::TStore& store, std::string title, const std::vector<archive::TBatchRecord>& batches,
                   std::string statsTitle, const archive::TGroupStats& stats) {
    TReport report;
    report.title = std::move(title);
    for (const archive::TBatchRecord& batch : batches) {
        const std::vector<std::string> listed = BatchRow(batch);
        std::vector<std::string>& row = report.rows.emplace_back();
        for (size_t from : kFromListing) row.push_back(listed[from]);
        // A batch removed since it was listed keeps an empty chart.
        report.pictures.push_back(
            SmallTimeImage(store.Batch(batch.id, true).value_or(batch), {kChartWidth, kChartHeight}));
    }
    report.statsTitle = std::move(statsTitle);
    report.statsSummary = StatsSummary(stats);
    report.stats = StatsRows(stats);
    return report;
}

void PrintReport(const TReport& report, const std::filesystem::path& path) {
    TOutFile file(path);
    {
        QPdfWriter pdf(&file.Device());
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        pdf.setResolution(kDpi);
        pdf.setTitle(QString::fromStdString(report.title));
        pdf.setCreator("kordavo-batches");
        TPages(pdf, report).Print();
    }
    file.Finish();
}

}  // namespace batches
