#include "tools/batches/historywindow.h"

#include "tools/batches/batchrow.h"
#include "tools/batches/batchstats.h"
#include "tools/batches/csv.h"
#include "tools/batches/outfile.h"
#include "tools/batches/report.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <set>

namespace batches {

namespace {

QLineEdit* Edit(QHBoxLayout* row, const char* label, const QString& text, const char* hint) {
    row->addWidget(new QLabel(label));
    auto* edit = new QLineEdit(text);
    edit->setPlaceholderText(hint);
    row->addWidget(edit);
    return edit;
}

QString HtmlTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
    QString html = "<table cellspacing=0 cellpadding=2><tr>";
    for (const std::string& cell : header)
        html += "<th align=right>" + QString::fromStdString(cell).toHtmlEscaped() + "</th>";
    html += "</tr>";
    for (const auto& row : rows) {
        html += "<tr>";
        for (const std::string& cell : row)
            html += "<td align=right>" + QString::fromStdString(cell).toHtmlEscaped() + "</td>";
        html += "</tr>";
    }
    return html + "</table>";
}

}  // namespace

THistoryWindow::THistoryWindow(std::unique_ptr<archive::TStore> store, const TFilterTexts& filter)
    : store_(std::move(store)) {
    setWindowTitle("Kordavo batches");
    auto* filters = new QHBoxLayout;
    since_ = Edit(filters, "Since", filter.since, "YYYY-MM-DD, today, 8h, 7d");
    until_ = Edit(filters, "Until", filter.until, "YYYY-MM-DD HH:MM");
    recipe_ = Edit(filters, "Recipe", filter.recipe, "any");
    order_ = Edit(filters, "Order", filter.order, "any");
    show_ = new QPushButton("Show");
    filters->addWidget(show_);

    table_ = new QTableView;
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);  // the newest first
    table_->horizontalHeader()->setResizeContentsPrecision(kSizedBy);
    table_->setSortingEnabled(true);

    curves_ = new TCurvePane;
    stats_ = new QLabel;
    stats_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A click on a point of the control chart chooses its batch in the list.
    control_ = new TControlPane(model_, [this](int64_t id) {
        for (int row = 0; row < model_.rowCount(); ++row)
            if (model_.Batch(row).id == id) table_->selectRow(row);
    });
    auto* tabs = new QTabWidget;
    tabs->addTab(curves_, "Curves");
    tabs->addTab(control_, "Control chart");
    auto* below = new QHBoxLayout;
    below->addWidget(tabs, 2);
    below->addWidget(stats_, 1);

    status_ = new QLabel;
    csv_ = new QPushButton("Export CSV…");
    pdf_ = new QPushButton("Export PDF…");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(csv_);
    buttons->addWidget(pdf_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addLayout(below, 1);
    layout->addLayout(buttons);
    resize(1000, 700);

    for (QLineEdit* edit : {since_, until_, recipe_, order_})
        connect(edit, &QLineEdit::returnPressed, this, &THistoryWindow::ApplyFilter);
    connect(show_, &QPushButton::clicked, this, &THistoryWindow::ApplyFilter);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &THistoryWindow::DrawChosen);
    connect(csv_, &QPushButton::clicked, this, [this] { Export(false); });
    connect(pdf_, &QPushButton::clicked, this, [this] { Export(true); });
    connect(&follow_, &QTimer::timeout, this, &THistoryWindow::Follow);
    follow_.start(kFollowMs);
    ApplyFilter();
}

void THistoryWindow::ApplyFilter() {
    Args args;
    args.nowUtcMs = NowUtcMs();
    const std::pair<const TOption&, QLineEdit*> texts[] = {
        {kSinceOption, since_}, {kUntilOption, until_}, {kRecipeOption, recipe_}, {kOrderOption, order_}};
    for (const auto& [option, edit] : texts)
        if (!edit->text().trimmed().isEmpty())
            args.values[std::string(option.name)] = edit->text().trimmed().toStdString();
    Reporting([&] {
        filter_ = FilterOf(args);
        const int64_t change = store_->LastChange();
        model_.SetBatches(store_->List(filter_));
        table_->resizeColumnsToContents();
        seenChange_ = change;
        ShowStats();
        DrawChosen();
    });
}

void THistoryWindow::Follow() {
    Reporting([&] {
        // Read before the list: what changes meanwhile is read again next time.
        const int64_t change = store_->LastChange();
        std::vector<archive::TBatchRecord> changed = store_->ListChanged(filter_, seenChange_);
        seenChange_ = change;
        if (!model_.Update(std::move(changed))) return;
        ShowStats();
        DrawChosen();
    });
}

std::vector<archive::TBatchRecord> THistoryWindow::Chosen() const {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(index.row());
    if (rows.empty()) return model_.Batches();
    std::vector<archive::TBatchRecord> chosen;
    for (int row : rows) chosen.push_back(model_.Batch(row));
    return chosen;
}

void THistoryWindow::DrawChosen() {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(index.row());
    std::vector<archive::TBatchRecord> batches;
    Reporting([&] {
        for (int row : rows) {
            if (batches.size() == kMostOverlaid) break;
            if (auto record = store_->Batch(model_.Batch(row).id, true)) batches.push_back(std::move(*record));
        }
    });
    curves_->SetBatches(std::move(batches));
    if (rows.size() > kMostOverlaid)
        status_->setText(QString("the first %1 of the %2 chosen are drawn").arg(kMostOverlaid).arg(rows.size()));
}

void THistoryWindow::ShowStats() {
    const archive::TGroupStats stats = StatsOf(model_.Batches());
    stats_->setText(QString::fromStdString(StatsSummary(stats)) + "<br>" +
                    HtmlTable({kStatsColumns.begin(), kStatsColumns.end()}, StatsRows(stats)));
    status_->setText(QString("%1 batches listed").arg(model_.rowCount()));
}

void THistoryWindow::ExportCsv(const std::filesystem::path& path) const {
    TOutFile file(path);
    std::string text = CsvRow(BatchHeader());
    for (const archive::TBatchRecord& r : Chosen()) text += CsvRow(BatchRow(r), kBatchKinds);
    file.Device().write(text.data(), static_cast<qint64>(text.size()));
    file.Finish();
}

void THistoryWindow::ExportPdf(const std::filesystem::path& path) const {
    const std::vector<archive::TBatchRecord> chosen = Chosen();
    PrintReport(
        MakeReport(*store_, "Batches chosen in the history window", chosen, "The chosen batches", StatsOf(chosen)),
        path);
}

void THistoryWindow::Export(bool pdf) {
    const QString name =
        QFileDialog::getSaveFileName(this, pdf ? "Export PDF" : "Export CSV", {}, pdf ? "PDF (*.pdf)" : "CSV (*.csv)");
    if (name.isEmpty()) return;
    Reporting([&] {
        if (pdf) ExportPdf(name.toStdString());
        else ExportCsv(name.toStdString());
        status_->setText("written: " + name);
    });
}

void THistoryWindow::Reporting(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        status_->setText(e.what());
    }
}

}  // namespace batches
