// The history window: the batches of a store (the archive, or the
// plant-wide database with each batch's client) as a sortable list with
// filters, the chosen batches' curves on true seconds, a control chart of
// the listed ones, the stats of what the filter shows, export of the chosen
// ones to CSV and PDF, and their report printed; it follows the store while
// the instrument or the collector writes.
#pragma once

#include "archive/queries.h"
#include "tools/batches/batchmodel.h"
#include "tools/batches/controlpane.h"
#include "tools/batches/curvepane.h"
#include "tools/batches/listing.h"
#include "tools/batches/report.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

namespace batches {

// The filter's texts, as the command line's options take them.
struct TFilterTexts {
    QString since, until, recipe, order;
    QString client;  // a store of several instruments' only
};

class THistoryWindow : public QWidget {
public:
    // How often it looks for batches added or changed.
    static constexpr int kFollowMs = 2000;
    // At most so many chosen batches are drawn over each other.
    static constexpr int kMostOverlaid = 12;
    // The columns are as wide as their widest cell among the first so many
    // rows (a year's list is read in a fraction of a second; measuring each
    // row's text would take longer).
    static constexpr int kSizedBy = 500;

    THistoryWindow(std::unique_ptr<archive::TBatchSource> store, const TFilterTexts& filter);

    QLineEdit& Since() { return *since_; }
    QLineEdit& Until() { return *until_; }
    QLineEdit& Recipe() { return *recipe_; }
    QLineEdit& Order() { return *order_; }
    // Only where the store keeps several instruments' batches; else null.
    QLineEdit* Client() { return client_; }
    QPushButton& Show() { return *show_; }
    QTableView& Table() { return *table_; }
    const TBatchModel& Model() const { return model_; }
    QTimer& FollowTimer() { return follow_; }
    // The picture of the chosen batches on true seconds, at the curves
    // pane's size; null when none is chosen.
    QImage Chart() const { return curves_->Image(); }
    QString StatsText() const { return stats_->text(); }
    QString Status() const { return status_->text(); }
    // The control chart tab, of the batches listed.
    TControlPane& Control() { return *control_; }

    // Lists what the filter's texts select; a malformed text leaves the list
    // as it was and says why.
    void ApplyFilter();
    // Reads every batch the store added or changed since the last look
    // (a running one's end, a result taken after its end), and draws the
    // chosen ones again when something changed.
    void Follow();
    // The chosen batches (all that the list shows when none is chosen) as
    // the list's CSV in FORM (list --format csv, with --wide and --dialect
    // as FORM says), and as the report; throw TFault.
    void ExportCsv(const std::filesystem::path& path, const TListForm& form = {Format::Csv, false, {}}) const;
    void ExportPdf(const std::filesystem::path& path) const;
    // The report of the chosen batches on PRINTER, in its page layout.
    void Print(QPrinter& printer) const;
    // The file name an export suggests: the filter's texts and today's date.
    QString SuggestedName(bool pdf) const;

private:
    // The batches chosen, in the list's order; every one when none is.
    TListed Chosen() const;
    TReport ChosenReport() const;
    void DrawChosen();
    void ShowStats();
    void Export(bool pdf);
    // Asks for a printer, and prints there.
    void PrintChosen();
    // Runs BODY from an event: a fault (a malformed filter, an archive that
    // cannot be read) goes to the status line, and the window goes on.
    void Reporting(const std::function<void()>& body);

    std::unique_ptr<archive::TBatchSource> store_;
    archive::TFilter filter_;
    int64_t seenChange_ = 0;  // the store's last change before the list was last read
    TBatchModel model_;
    QTimer follow_;
    QLineEdit *since_, *until_, *recipe_, *order_, *client_ = nullptr;
    QPushButton *show_, *csv_, *pdf_, *print_;
    QTableView* table_;
    TCurvePane* curves_;
    QLabel *stats_, *status_;
    TControlPane* control_;
};

}  // namespace batches
