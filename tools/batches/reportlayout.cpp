/*
 * Lays a report out as pages in units of 1/96 inch and paints them through QPainter. LayOutReport
 * runs the same layout twice: the first pass has no painter and only counts pages, the second
 * paints and prints that count in the footers. In each pass the cursor y_ moves down with table
 * rows, section titles and chart rows, and a new page sets it back under the heading. Page breaks
 * must therefore not depend on whether a painter exists, or the passes would disagree.
 * ReportRowsPerPage and ReportCell repeat the table's arithmetic without laying anything out.
 */
#include "tools/batches/reportlayout.h"

#include "tools/batches/axes.h"
#include "tools/batches/controlpicture.h"
#include "tools/batches/curveplot.h"

#include <QPainter>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace batches {

namespace {

constexpr int kPictureWidth = 300;
constexpr int kPictureHeight = kPictureWidth * kChartHeight / kChartWidth;
constexpr int kTextPoints = 8;
const QColor kAboveFill(255, 200, 200);
const QColor kAboveText(150, 0, 0);

QRect Area(const QPageLayout& layout) { return layout.paintRectPixels(kReportDpi); }

// Whether cell COLUMN of row ROW stands out.
using Highlight = std::function<bool(size_t row, size_t column)>;

// The report's pages, laid out once to count them (without a painter) and
// once more to paint them.
class TPages {
public:
    // Paints on DEVICE where given, else only counts.
    TPages(const TReport& report, const QPageLayout& layout, QPagedPaintDevice* device, int pages)
        : report_(report), device_(device), area_(Area(layout)), pages_(pages) {
        if (!device) return;
        painter_.emplace(device);
        // Makes one unit 1/96 inch: on a device of 1200 dots an inch the scale is 12.5.
        painter_->scale(device->logicalDpiX() / double(kReportDpi), device->logicalDpiY() / double(kReportDpi));
    }

    // Lays out every page; answers how many there are.
    int Print() {
        // The device already stands on its first page, so only the heading is laid out here;
        // NewPage would leave a blank one.
        Heading();
        const Highlight above = [&](size_t row, size_t column) {
            // T1, T2 and T3 are columns 6 to 8 of kReportColumns, so column 7 reads above[row][1];
            // moving a column there means changing these numbers.
            return column >= 6 && column < 9 && report_.above[row][column - 6];
        };
        if (report_.clients) {
            std::vector<std::string> columns(kReportColumns.begin(), kReportColumns.end());
            // Goes last so that columns 6 to 8 stay the results' and Pictures finds the client
            // with row.back().
            columns.push_back("client");
            Table(columns, kReportClientColumnWidths, report_.rows, above);
        } else {
            Table(kReportColumns, kReportColumnWidths, report_.rows, above);
        }
        Section("Totals");
        Table(kTotalsColumns, std::array{190, 80, 80, 80, 90}, report_.totals);
        Section(report_.statsTitle + ": " + report_.statsSummary);
        std::array<int, kStatsColumns.size()> statsWidths;
        statsWidths.fill(70);
        Table(kStatsColumns, statsWidths, report_.stats);
        Section("Per recipe");
        std::array<int, kRecipeStatsColumns.size()> recipeWidths;
        recipeWidths.fill(58);
        recipeWidths.front() = 190;
        Table(kRecipeStatsColumns, recipeWidths, report_.recipeStats);
        if (!report_.controls.empty()) ControlCharts();
        if (!report_.pictures.empty()) Pictures();
        return page_;
    }

private:
    int Bottom() const { return area_.height() - kReportFooterHeight; }

    void NewPage() {
        if (device_) device_->newPage();
        ++page_;
        Heading();
    }

    // The heading and the footer of the page.
    void Heading() {
        y_ = 0;
        const TReportHeading& h = report_.heading;
        std::string names;
        for (const std::string* name : {&h.plant, &h.mixer, &h.instrument})
            if (!name->empty()) names += (names.empty() ? "" : "  ·  ") + *name;
        Text(QRect(0, 0, area_.width(), 16), names, 9, false, Qt::AlignLeft);
        Text(QRect(0, 0, area_.width(), 16), "printed " + h.printed, 9, false, Qt::AlignRight);
        Text(QRect(0, 16, area_.width(), 22), report_.title, 12, true, Qt::AlignLeft);
        if (painter_) painter_->drawLine(0, kReportHeadingHeight - 4, area_.width(), kReportHeadingHeight - 4);
        const QRect footer(0, Bottom() + 4, area_.width(), kReportFooterHeight - 4);
        Text(footer, report_.title, kTextPoints, false, Qt::AlignLeft);
        // In the counting pass pages_ is 0, which does not show because Text then draws nothing.
        Text(footer, "page " + std::to_string(page_) + "/" + std::to_string(pages_), kTextPoints, false,
             Qt::AlignRight);
        y_ = kReportHeadingHeight;
    }

    // A section's title, on the page where its first lines fit.
    void Section(const std::string& title) {
        // Asks for 52 dots: the gap of 6, the title's 17 and two rows of 13 fit, so a title does
        // not end a page alone.
        if (y_ + 4 * kReportLine > Bottom()) NewPage();
        y_ += kReportLine / 2;
        Text(QRect(0, y_, area_.width(), kReportLine + 4), title, kTextPoints + 1, true, Qt::AlignLeft);
        y_ += kReportLine + 4;
    }

    template <typename Columns, typename Widths>
    void Table(const Columns& columns, const Widths& widths, const std::vector<std::vector<std::string>>& rows,
               const Highlight& highlight = {}) {
        Row(columns, widths, true);
        for (size_t r = 0; r < rows.size(); ++r) {
            // The column header comes before the row on the new page, and r runs on across pages,
            // so the highlight still gets the row's index in the whole table.
            if (y_ + kReportLine > Bottom()) {
                NewPage();
                Row(columns, widths, true);
            }
            Row(rows[r], widths, false, [&](size_t column) { return highlight && highlight(r, column); });
        }
    }

    template <typename Cells, typename Widths>
    void Row(const Cells& cells, const Widths& widths, bool header, const std::function<bool(size_t)>& above = {}) {
        int x = 0;
        // Stops at the shorter of the two, so a row with missing cells is drawn short rather than
        // read past its end.
        for (size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            const QRect cell(x, y_, widths[c], kReportLine);
            const bool marked = above && above(c);
            if (marked && painter_) painter_->fillRect(cell, kAboveFill);
            if (marked && painter_) painter_->setPen(kAboveText);
            Text(cell.adjusted(2, 0, -4, 0), cells[c], kTextPoints, header || marked, Qt::AlignLeft);
            // Text leaves the pen alone, so without this the cells after a marked one would keep
            // its colour.
            if (marked && painter_) painter_->setPen(Qt::black);
            x += widths[c];
        }
        y_ += kReportLine;
        if (header && painter_) painter_->drawLine(0, y_ - 1, x, y_ - 1);
    }

    // The control charts, a row a recipe; a result the recipe has fewer than
    // two of gets a line that says so in the chart's place.
    void ControlCharts() {
        Section("Control charts per recipe: individuals, limits at the mean \u00b1 3 sigma of the moving range");
        const double across = area_.width() / 3.0, scale = across / kReportControlSize.width;
        const int height = int(std::ceil(kReportControlSize.height * scale));
        for (const TRecipeControl& control : report_.controls) {
            const bool charted = std::any_of(control.charts.begin(), control.charts.end(),
                                             [](const auto& chart) { return chart.has_value(); });
            const int rowHeight = charted ? height : kReportLine;
            if (y_ + rowHeight > Bottom()) NewPage();
            for (size_t w = 0; w < control.charts.size(); ++w) {
                const std::optional<TControlChart>& chart = control.charts[w];
                const QPointF at(double(w) * across, y_);
                std::string title = std::string(archive::kWhichName[w]) + ", recipe " + control.recipe;
                if (!control.client.empty()) title += ", " + control.client;
                if (!chart) {
                    // Level with the charts' titles beside it.
                    Text(QRect(int(at.x()) + 8, y_ + 8, int(across) - 8, kReportLine),
                         title + ": fewer than 2 results, no chart", kTextPoints, false, Qt::AlignLeft);
                    continue;
                }
                // The row's height is settled before this loop, so the counting pass can skip the
                // drawing without changing the page breaks.
                if (!painter_) continue;
                // The compact chart's batches' axis has no title: the count in the chart's.
                const QString elided =
                    QFontMetricsF(TitleFont())
                        .elidedText(
                            QString::fromStdString(title + ": " + std::to_string(chart->points.size()) + " batches"),
                            Qt::ElideRight, kReportControlSize.width - 90);
                // Translation comes before scale, so the offset is in page units while the chart
                // keeps its own 573 by 150; restore then gives the next chart the page's units
                // back.
                painter_->save();
                painter_->translate(at);
                painter_->scale(scale, scale);
                DrawControl(*painter_, *chart, LayOutControl(*chart, kReportControlSize, true, elided.toStdString()));
                painter_->restore();
            }
            y_ += rowHeight;
        }
    }

    // The pictures with their captions, on pages of their own.
    void Pictures() {
        const int across = area_.width() / kPicturesAcross;
        const int down = (Bottom() - kReportHeadingHeight) / kPicturesDown;
        for (size_t n = 0; n < report_.pictures.size(); ++n) {
            // Twelve pictures fill a page, so this starts again at 0 for pictures 0, 12 and 24,
            // each of which opens a new page.
            const int at = int(n % (kPicturesAcross * kPicturesDown));
            if (at == 0) NewPage();
            // The division must come before the multiplication: picture 7 of a page gets column 7
            // % 3 = 1 and row 7 / 3 = 2.
            const int x = at % kPicturesAcross * across, y = kReportHeadingHeight + at / kPicturesAcross * down;
            // Picture n and row n must belong to the same batch, for the caption is taken from the
            // row.
            const std::vector<std::string>& row = report_.rows[n];
            Text(QRect(x, y, kPictureWidth, kReportLine),
                 (report_.clients ? row.back() + "  " : "") + row[0] + "  " + row[1] + "  " + row[3], kTextPoints,
                 false, Qt::AlignLeft);
            if (painter_)
                painter_->drawImage(QRect(x, y + kReportLine, kPictureWidth, kPictureHeight), report_.pictures[n]);
        }
    }

    void Text(const QRect& box, const std::string& text, int points, bool bold, Qt::Alignment align) {
        if (!painter_) return;
        QFont font("DejaVu Sans", points);
        font.setBold(bold);
        painter_->setFont(font);
        const QString elided =
            painter_->fontMetrics().elidedText(QString::fromStdString(text), Qt::ElideRight, box.width());
        painter_->drawText(box, align | Qt::AlignVCenter, elided);
    }

    const TReport& report_;
    QPagedPaintDevice* device_;
    std::optional<QPainter> painter_;
    const QRect area_;
    const int pages_;
    // Starts at 1 and is not reset by Print, so a TPages is good for one Print.
    int page_ = 1;
    int y_ = 0;
};

}  // namespace

QPageLayout ReportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

// Mirrors the test in Table: one more line goes to the column header, so an area 700 dots high
// holds (700 - 77) / 13 = 47 rows.
int ReportRowsPerPage() {
    return (Area(ReportPageLayout()).height() - kReportFooterHeight - kReportHeadingHeight - kReportLine) / kReportLine;
}

// Uses the widths of the table without clients, with column from 0 to 9; row 0 lies 57 dots below
// the area's top, past the heading's 44 and the column header's 13.
QRect ReportCell(int row, int column) {
    const QRect area = Area(ReportPageLayout());
    const int x = std::accumulate(kReportColumnWidths.begin(), kReportColumnWidths.begin() + column, 0);
    return QRect(area.x() + x, area.y() + kReportHeadingHeight + (row + 1) * kReportLine,
                 kReportColumnWidths[size_t(column)], kReportLine);
}

void LayOutReport(QPagedPaintDevice& device, const TReport& report) {
    const QPageLayout layout = device.pageLayout();
    const int pages = TPages(report, layout, nullptr, 0).Print();
    // The painter lives in the temporary TPages, so painting ends with this statement.
    TPages(report, layout, &device, pages).Print();
}

}  // namespace batches
