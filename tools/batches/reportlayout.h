// The report's pages: A4 landscape with margins of 12 mm, laid out at 96
// dots an inch. Every page has the heading (the plant, the mixer, the
// instrument and the print time on its first line, the period under it) and
// the footer "page x/y"; a table that runs onto the next page repeats its
// column header there. The sections follow each other: the batches, the
// totals, the statistics, the control charts (a row a recipe: the
// individuals charts of T1, T2 and T3 side by side in their compact form,
// each laid out at kReportControlSize and drawn at a third of the page's
// width, in vector strokes and text), then, with curves, the
// pictures on pages of their own, at most kPicturesAcross by kPicturesDown a
// page.
#pragma once

#include "tools/batches/picturesize.h"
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
// A control chart's own size, before it is scaled to a third of the page:
// its texts come out at 0.6 of their size on screen, about 6 pt and more,
// and seven recipes fit on a page.
inline constexpr TPixels kReportControlSize = {573, 150};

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
