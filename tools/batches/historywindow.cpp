/*
 * Reads batches from a store into a table model and keeps the stats and curves in step with it.
 * ApplyFilter turns the edits' texts into filter_ and reads the whole list; after that a timer
 * calls Follow, which asks only for what changed since seenChange_ under the same filter_. Both
 * refresh the stats and then the curves, while a new selection redraws the curves alone. CSV, PDF
 * and print all take their batches from Chosen. Reading and exporting run inside Reporting, which
 * puts a fault on the status line.
 */
#include "tools/batches/historywindow.h"
#include "toolkit/core/wallclock.h"

#include "tools/batches/batchrow.h"
#include "tools/batches/batchstats.h"
#include "tools/batches/csv.h"
#include "tools/batches/exportname.h"
#include "tools/batches/outfile.h"
#include "tools/batches/report.h"
#include "tools/batches/reportlayout.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QPrintDialog>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <set>
#include <sstream>

namespace batches {

namespace {

// The label and edit are made without a parent; they become the window's children, and are deleted
// with it, once the row's layout is added to the window's own.
QLineEdit* Edit(QHBoxLayout* row, const char* label, const QString& text, const char* hint) {
    row->addWidget(new QLabel(label));
    auto* edit = new QLineEdit(text);
    edit->setPlaceholderText(hint);
    row->addWidget(edit);
    return edit;
}

// Each cell is escaped, so a "<" in a text shows as a character and is not read as markup by the
// label.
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

// model_ is built from store_, not from the parameter, which is already moved from; this relies on
// store_ being declared before model_ in the class.
THistoryWindow::THistoryWindow(std::unique_ptr<archive::TBatchSource> store, const TFilterTexts& filter)
    : store_(std::move(store)), model_(store_->NamesClients()) {
    setWindowTitle("Kordavo batches");
    auto* filters = new QHBoxLayout;
    since_ = Edit(filters, "Since", filter.since, "YYYY-MM-DD, today, 8h, 7d");
    until_ = Edit(filters, "Until", filter.until, "YYYY-MM-DD HH:MM");
    recipe_ = Edit(filters, "Recipe", filter.recipe, "any");
    order_ = Edit(filters, "Order", filter.order, "any");
    // Without clients client_ stays null, so every use of it has to check first.
    if (model_.WithClients()) client_ = Edit(filters, "Client", filter.client, "any");
    show_ = new QPushButton("Show");
    filters->addWidget(show_);

    table_ = new QTableView;
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // The newest first: by the start, after the client's column where there is one.
    table_->horizontalHeader()->setSortIndicator(model_.WithClients() ? 2 : 1, Qt::DescendingOrder);
    table_->horizontalHeader()->setResizeContentsPrecision(kSizedBy);
    // Turning sorting on sorts at once by the header's indicator, which is why the indicator is
    // set before.
    table_->setSortingEnabled(true);

    curves_ = new TCurvePane;
    stats_ = new QLabel;
    stats_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A click on a point of the control chart chooses its batch in the list.
    control_ = new TControlPane(model_, [this](const std::string& client, int64_t id) {
        for (int row = 0; row < model_.rowCount(); ++row)
            if (model_.Batch(row).id == id && (!model_.WithClients() || model_.Client(row) == client))
                table_->selectRow(row);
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
    print_ = new QPushButton("Print…");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(csv_);
    buttons->addWidget(pdf_);
    buttons->addWidget(print_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addLayout(below, 1);
    layout->addLayout(buttons);
    resize(1000, 700);

    for (QLineEdit* edit : {since_, until_, recipe_, order_, client_})
        if (edit) connect(edit, &QLineEdit::returnPressed, this, &THistoryWindow::ApplyFilter);
    connect(show_, &QPushButton::clicked, this, &THistoryWindow::ApplyFilter);
    // Has to follow setModel, which gives the table a new selection model; a connection made
    // earlier would stay with the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &THistoryWindow::DrawChosen);
    connect(csv_, &QPushButton::clicked, this, [this] { Export(false); });
    connect(pdf_, &QPushButton::clicked, this, [this] { Export(true); });
    connect(print_, &QPushButton::clicked, this, &THistoryWindow::PrintChosen);
    connect(&follow_, &QTimer::timeout, this, &THistoryWindow::Follow);
    // The timer fires only from the event loop, so the ApplyFilter below has made its first
    // attempt at the list before Follow runs.
    follow_.start(kFollowMs);
    ApplyFilter();
}

// Fills the same Args a command line would, so the texts mean what they mean to the list command.
// Blank edits are left out, which is no restriction. The client is set on the filter directly, not
// through an option.
void THistoryWindow::ApplyFilter() {
    Args args;
    args.nowUtcMs = toolkit::UtcMsNow();
    const std::pair<const TOption&, QLineEdit*> texts[] = {
        {kSinceOption, since_}, {kUntilOption, until_}, {kRecipeOption, recipe_}, {kOrderOption, order_}};
    for (const auto& [option, edit] : texts)
        if (!edit->text().trimmed().isEmpty())
            args.values[std::string(option.name)] = edit->text().trimmed().toStdString();
    Reporting([&] {
        // A malformed text throws here, before the assignment, so filter_, the list and
        // seenChange_ all stay as they were and Follow goes on with the old filter.
        filter_ = FilterOf(args);
        if (client_ && !client_->text().trimmed().isEmpty()) filter_.client = client_->text().trimmed().toStdString();
        // Read before the list: if the number is 41 and a batch is saved as 42 during the read,
        // seenChange_ becomes 41 and the next Follow picks up 42. Read afterwards, it could skip
        // that batch for good.
        const int64_t change = store_->LastChange();
        model_.SetBatches(store_->Batches(filter_));
        table_->resizeColumnsToContents();
        seenChange_ = change;
        // The stats come before the curves because both write the status line, and DrawChosen's
        // note on a cut selection must be the one that stays.
        ShowStats();
        DrawChosen();
    });
}

void THistoryWindow::Follow() {
    Reporting([&] {
        // Read before the list: what changes meanwhile is read again next time.
        // Every save and mark takes the next change number, so that an archive
        // at rest costs this one look, whatever its size.
        const int64_t change = store_->LastChange();
        if (change == seenChange_) return;
        // Uses filter_ as last applied, not what has been typed since. If the query throws,
        // seenChange_ keeps its value and the next tick asks for the same changes again.
        std::vector<archive::TClientRecord> changed = store_->BatchesChanged(filter_, seenChange_);
        seenChange_ = change;
        if (!model_.Update(std::move(changed))) return;
        ShowStats();
        DrawChosen();
    });
}

// The set puts the rows in the list's order, whatever order they were clicked in. No selection
// means the whole list here, whereas DrawChosen then draws nothing.
TListed THistoryWindow::Chosen() const {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(index.row());
    if (rows.empty()) return {model_.Batches(), model_.Clients()};
    TListed chosen;
    for (int row : rows) {
        chosen.records.push_back(model_.Batch(row));
        chosen.clients.push_back(model_.Client(row));
    }
    return chosen;
}

void THistoryWindow::DrawChosen() {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(index.row());
    std::vector<archive::TBatchRecord> batches;
    Reporting([&] {
        // Fetches each record from the store by client and id. One the store no longer returns is
        // skipped and does not count towards the limit.
        for (int row : rows) {
            if (batches.size() == kMostOverlaid) break;
            if (auto record = store_->Batch(model_.Client(row), model_.Batch(row).id))
                batches.push_back(std::move(*record));
        }
    });
    // Outside Reporting on purpose of order: when a read fails midway, the batches read until then
    // are still drawn.
    curves_->SetBatches(std::move(batches));
    if (rows.size() > kMostOverlaid)
        status_->setText(QString("the first %1 of the %2 chosen are drawn").arg(kMostOverlaid).arg(rows.size()));
}

// Covers every listed batch whatever is selected; the report takes its stats from the chosen ones
// instead.
void THistoryWindow::ShowStats() {
    const archive::TGroupStats stats = StatsOf(model_.Batches());
    stats_->setText(QString::fromStdString(StatsSummary(stats)) + "<br>" +
                    HtmlTable({kStatsColumns.begin(), kStatsColumns.end()}, StatsRows(stats)));
    status_->setText(QString("%1 batches listed").arg(model_.rowCount()));
}

void THistoryWindow::ExportCsv(const std::filesystem::path& path, const TListForm& form) const {
    TOutFile file(path);
    std::ostringstream out;
    const TListed chosen = Chosen();
    // WriteList needs a stream and the file's device takes bytes, so the text is built in memory
    // and written in one piece. The clients go along only where the store names them.
    WriteList(chosen.records, model_.WithClients() ? &chosen.clients : nullptr, form, out);
    const std::string text = out.str();
    file.Device().write(text.data(), static_cast<qint64>(text.size()));
    file.Finish();
}

// The one source of both the PDF and the printout, so the two have the same content for the same
// selection.
TReport THistoryWindow::ChosenReport() const {
    const TListed chosen = Chosen();
    return MakeReport(*store_, "Batches chosen in the history window",
                      ReportHeading(toolkit::DriveRoot(), toolkit::UtcMsNow()), chosen.records, "The chosen batches",
                      StatsOf(chosen.records), true, model_.WithClients() ? &chosen.clients : nullptr);
}

void THistoryWindow::ExportPdf(const std::filesystem::path& path) const { PrintReport(ChosenReport(), path); }

void THistoryWindow::Print(QPrinter& printer) const { LayOutReport(printer, ChosenReport()); }

QString THistoryWindow::SuggestedName(bool pdf) const {
    // Trimmed, so that an edit holding only blanks counts as empty and ExportName leaves it out.
    const std::vector<std::pair<std::string_view, std::string>> texts = {
        {"recipe", recipe_->text().trimmed().toStdString()},
        {"order", order_->text().trimmed().toStdString()},
        {"since", since_->text().trimmed().toStdString()},
        {"until", until_->text().trimmed().toStdString()}};
    return QString::fromStdString(ExportName(texts, toolkit::UtcMsNow(), pdf ? ".pdf" : ".csv"));
}

void THistoryWindow::Export(bool pdf) {
    TListForm form{Format::Csv, false, {}};
    if (!pdf) {
        // The forms of list --format csv, as a person names them.
        const QStringList forms = {"plain, as kordavo-batches list writes it", "plain, with the numbers (--wide)",
                                   "for a spreadsheet in this locale", "for a spreadsheet in this locale, wide"};
        bool chosen = false;
        const QString answer = QInputDialog::getItem(this, "Export CSV", "Which form?", forms, 0, false, &chosen);
        if (!chosen) return;
        // The position in FORMS carries the choice: 2 and up is the spreadsheet dialect, odd is
        // wide, so 3 gives both. Entries added or moved must keep to this. The list is not
        // editable, so the answer is one of its entries.
        const qsizetype n = forms.indexOf(answer);
        Args args;
        if (n >= 2) args.values[std::string(kDialectOption.name)] = "excel";
        form = {Format::Csv, n % 2 == 1, CsvDialectOf(args)};
    }
    const QString name = QFileDialog::getSaveFileName(this, pdf ? "Export PDF" : "Export CSV", SuggestedName(pdf),
                                                      pdf ? "PDF (*.pdf)" : "CSV (*.csv)");
    if (name.isEmpty()) return;
    Reporting([&] {
        if (pdf) ExportPdf(name.toStdString());
        else ExportCsv(name.toStdString(), form);
        status_->setText("written: " + name);
    });
}

void THistoryWindow::PrintChosen() {
    QPrinter printer;
    // Set before the dialog opens, so that it starts from the report's page layout.
    printer.setPageLayout(ReportPageLayout());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    Reporting([&] {
        Print(printer);
        status_->setText("printed");
    });
}

// An exception must not escape into Qt's event loop, so it ends here. The rest of BODY is skipped,
// which is why "written" and "printed" stand last in theirs. Calls nest: a failed curve read
// inside DrawChosen is caught there and leaves the list just read in place.
void THistoryWindow::Reporting(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        status_->setText(e.what());
    }
}

}  // namespace batches
