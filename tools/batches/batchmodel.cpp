#include "tools/batches/batchmodel.h"

#include "tools/batches/batchrow.h"
#include "tools/batches/printable.h"

#include <algorithm>
#include <numeric>

namespace batches {

namespace {

using archive::TBatchRecord;

// The listing's columns by name.
enum Column { kId, kStart, kEnd, kClass, kOrder, kRecipe, kState, kVolume, kT1, kT2, kT3, kOutcome };

// A result's value, below every value when there is none.
int64_t ResultKey(const TBatchRecord& r, archive::Which which) {
    return r.results[which] ? r.results[which]->value : INT64_MIN;
}

bool Less(const TBatchRecord& a, const TBatchRecord& b, int column) {
    switch (column) {
    case kId: return a.id < b.id;
    case kStart: return a.start.utcMs < b.start.utcMs;
    case kEnd: return (a.end ? a.end->utcMs : INT64_MIN) < (b.end ? b.end->utcMs : INT64_MIN);
    case kClass: return a.batchClass < b.batchClass;
    case kOrder: return a.order < b.order;
    case kRecipe: return a.recipe < b.recipe;
    case kState: return a.state < b.state;
    case kVolume: return a.volume < b.volume;
    case kT1: return ResultKey(a, archive::T1) < ResultKey(b, archive::T1);
    case kT2: return ResultKey(a, archive::T2) < ResultKey(b, archive::T2);
    case kT3: return ResultKey(a, archive::T3) < ResultKey(b, archive::T3);
    default: return archive::OutcomeText(a.outcome) < archive::OutcomeText(b.outcome);
    }
}

// The background of R's cell in COLUMN: kAboveColour for a result above
// the threshold, else none.
QVariant AboveBackground(const TBatchRecord& r, int column) {
    if (column < kT1 || column > kT3) return {};
    const auto& result = r.results[size_t(column - kT1)];
    if (!result || result->value <= r.level) return {};
    return kAboveColour;
}

}  // namespace

int TBatchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TBatchModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kBatchColumns.size());
}

QVariant TBatchModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::BackgroundRole && index.isValid()) return AboveBackground(Batch(index.row()), index.column());
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    std::string cell = std::move(BatchRow(Batch(index.row()))[static_cast<size_t>(index.column())]);
    MakePrintable(cell);
    return QString::fromStdString(cell);
}

QVariant TBatchModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return QString(kBatchColumns[static_cast<size_t>(section)]);
}

void TBatchModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    const auto less = [&](const TBatchRecord& a, const TBatchRecord& b) {
        return order == Qt::AscendingOrder ? Less(a, b, column) : Less(b, a, column);
    };
    // The list comes by start: nothing to move for that order.
    if (column < 0 || std::is_sorted(rows_.begin(), rows_.end(), less)) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> from(rows_.size());
    std::iota(from.begin(), from.end(), 0);
    std::stable_sort(from.begin(), from.end(), [&](int a, int b) { return less(Batch(a), Batch(b)); });
    std::vector<TBatchRecord> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> to(rows_.size());
    for (size_t n = 0; n < from.size(); ++n) {
        sorted.push_back(std::move(rows_[static_cast<size_t>(from[n])]));
        to[static_cast<size_t>(from[n])] = static_cast<int>(n);
    }
    rows_ = std::move(sorted);
    QModelIndexList before = persistentIndexList(), after;
    for (const QModelIndex& i : before) after.append(index(to[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TBatchModel::SetBatches(std::vector<TBatchRecord> batches) {
    beginResetModel();
    rows_ = std::move(batches);
    endResetModel();
    sort(sortColumn_, sortOrder_);
}

bool TBatchModel::Update(std::vector<TBatchRecord> changed) {
    std::vector<TBatchRecord> added;
    bool replaced = false;
    for (TBatchRecord& r : changed) {
        const auto at =
            std::find_if(rows_.begin(), rows_.end(), [&](const TBatchRecord& row) { return row.id == r.id; });
        if (at == rows_.end()) {
            added.push_back(std::move(r));
            continue;
        }
        if (*at == r) continue;
        *at = std::move(r);
        replaced = true;
        const int row = static_cast<int>(at - rows_.begin());
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    if (!added.empty()) {
        beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(added.size()) - 1);
        for (TBatchRecord& r : added) rows_.push_back(std::move(r));
        endInsertRows();
        sort(sortColumn_, sortOrder_);
    }
    return replaced || !added.empty();
}

}  // namespace batches
