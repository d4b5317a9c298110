// The report's pages: A4 landscape with margins of 12 mm, laid out at 96
// dots an inch. Every page has the heading (the plant, the mixer, the
// instrument and the print time on its first line, the period under it) and
// the footer "page x/y"; a table that runs onto the next page repeats its
// column header there. The sections follow each other: the batches, the
// totals, the statistics, then, with curves, the pictures on pages of their
// own, at most kPicturesAcross by kPicturesDown a page.
#pragma once

#include "tools/batches/report.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QRect>

namespace batches {

inline constexpr int kReportDpi = 96;
inline constexpr int kReportLine = 13;  // a table's row
inline constexpr int kReportHeadingHeight = 44;
inline constexpr int kReportFooterHeight = 20;
inline constexpr std::array<int, kReportColumns.size()> kReportColumnWidths = {56, 124, 44, 200, 130,
                                                                               70, 66,  66, 66,  198};
// With each batch's client last (a store of several instruments'), the
// outcome narrower.
inline constexpr std::array<int, kReportColumns.size() + 1> kReportClientColumnWidths = {56, 124, 44, 200, 130, 70,
                                                                                         66, 66,  66, 108, 90};
inline constexpr int kPicturesAcross = 3, kPicturesDown = 4;

// The page: A4 landscape, margins of 12 mm.
QPageLayout ReportPageLayout();

// The batches a page of their table holds.
int ReportRowsPerPage();

// Where cell COLUMN of the batches' row ROW of a page lies (ROW 0 the first
// under the column header), in dots of kReportDpi from the page's top left
// corner.
QRect ReportCell(int row, int column);

// REPORT's pages on DEVICE (a PDF file, a printer), in its page layout, at
// kReportDpi to its resolution.
void LayOutReport(QPagedPaintDevice& device, const TReport& report);

}  // namespace batches
