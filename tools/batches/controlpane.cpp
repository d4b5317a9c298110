/*
 * Shows the control chart of the batches in a list model and turns a click on it into a chosen
 * batch. Changes of the model or of the result box only mark the chart as due and ask for a
 * repaint; Chart() builds it at its next call, whether that comes from painting, from a click or
 * from outside. Painting and clicking lay out the same cached chart at the canvas's present size,
 * so a click is measured against the picture on the screen.
 */
#include "tools/batches/controlpane.h"

#include "tools/batches/controlpicture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace batches {

class TControlPane::TCanvas : public QWidget {
public:
    explicit TCanvas(TControlPane& pane) : pane_(pane) { setMinimumSize(480, 260); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& chart = pane_.Chart();
        if (!chart) {
            painter.drawText(
                rect(), Qt::AlignCenter,
                pane_.mixed_ ? QString("the listed batches come from several instruments: choose one "
                                       "with the Client field")
                             : "fewer than two listed batches with " + pane_.result_->currentText() + ": no limits");
            return;
        }
        DrawControl(painter, *chart,
                    LayOutControl(*chart, {width(), height()}, false,
                                  std::string(archive::kWhichName[chart->result]) + " of the listed batches"));
    }
    // The point nearest the click along the batches, in either panel.
    void mousePressEvent(QMouseEvent* event) override {
        // Chart() comes before any use of client_, since a rebuild that is due sets client_ as
        // well.
        const auto& chart = pane_.Chart();
        if (!chart || chart->points.empty()) return;
        const TControlLayout layout = LayOutControl(*chart, {width(), height()}).layout;
        const QPointF at = event->position();
        if (at.x() < layout.individuals.left() || at.x() > layout.individuals.right()) return;
        // Each point stands in the middle of a slot one step wide, so rounding down finds the
        // nearest. With 10 points over 400 pixels a step is 40, and a click 95 from the left gives
        // index 2, drawn at 100. The clamp keeps a click on the very right edge, which would give
        // 10, at index 9.
        const double step = layout.individuals.width() / double(layout.count);
        const auto i =
            size_t(std::clamp(std::floor((at.x() - layout.individuals.left()) / step), 0.0, double(layout.count - 1)));
        pane_.chosen_(pane_.client_, chart->points[i].id);
    }

private:
    TControlPane& pane_;
};

TControlPane::TControlPane(const TBatchModel& model, std::function<void(const std::string& client, int64_t id)> chosen)
    : model_(model), chosen_(std::move(chosen)) {
    // The names go in by their index in kWhichName; Chart() casts the box's index back to
    // archive::Which, so the two orders must stay the same.
    result_ = new QComboBox;
    for (const char* name : archive::kWhichName) result_->addItem(name);
    canvas_ = new TCanvas(*this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Result"));
    top->addWidget(result_);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(canvas_, 1);
    // Connected only once canvas_ exists, because Changed() uses it.
    connect(result_, &QComboBox::currentIndexChanged, this, &TControlPane::Changed);
    // A new list, another order, rows added, a row changed.
    connect(&model_, &QAbstractItemModel::modelReset, this, &TControlPane::Changed);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, &TControlPane::Changed);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &TControlPane::Changed);
    connect(&model_, &QAbstractItemModel::dataChanged, this, &TControlPane::Changed);
}

const std::optional<TControlChart>& TControlPane::Chart() {
    if (!due_) return chart_;
    // Cleared before the work, so that an empty result (mixed instruments, too few values) is kept
    // too and not worked out again at each paint.
    due_ = false;
    const std::vector<std::string>& clients = model_.Clients();
    client_ = clients.empty() ? std::string() : clients.front();
    mixed_ = std::any_of(clients.begin(), clients.end(), [&](const std::string& c) { return c != client_; });
    if (mixed_) return chart_ = std::nullopt;
    std::vector<const archive::TBatchRecord*> batches;
    batches.reserve(model_.Batches().size());
    for (const archive::TBatchRecord& r : model_.Batches()) batches.push_back(&r);
    // Each moving range is taken from the batch before, so the order changes the limits. The sort
    // is stable: batches with the same start keep the list's order.
    std::stable_sort(
        batches.begin(), batches.end(),
        [](const archive::TBatchRecord* a, const archive::TBatchRecord* b) { return a->start.utcMs < b->start.utcMs; });
    chart_ = ControlChartOf(batches, archive::Which(result_->currentIndex()));
    return chart_;
}

void TControlPane::Changed() {
    due_ = true;
    canvas_->update();
}

}  // namespace batches
