/*
 * Serves batches to a Qt view as a table and sorts them by a chosen column. Row n is held in two
 * parallel vectors, the record in rows_ and its client in rowClients_, so whatever moves or adds a
 * row must treat both alike. SetBatches replaces all rows and Update merges records into them;
 * rows that arrive are then put in place by sort, with the column and order it remembered. With
 * clients_ set, a client column comes first and the listing's columns follow one to the right.
 */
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
    // INT64_MIN puts batches without a result first in ascending order and last in descending.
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
    // The result is found by its distance from kT1, so kT1 to kT3 must stay adjacent and in the
    // order of results.
    const auto& result = r.results[size_t(column - kT1)];
    if (!result || result->value <= r.level) return {};
    return kAboveColour;
}

}  // namespace

int TBatchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TBatchModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kBatchColumns.size()) + (clients_ ? 1 : 0);
}

QVariant TBatchModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::BackgroundRole && index.isValid()) return AboveBackground(Batch(index.row()), index.column());
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // With clients_ set, the view's column 0 becomes -1, the client, and 1 becomes 0, the id.
    const int column = index.column() - (clients_ ? 1 : 0);
    std::string cell =
        column < 0 ? Client(index.row()) : std::move(BatchRow(Batch(index.row()))[static_cast<size_t>(column)]);
    MakePrintable(cell);
    return QString::fromStdString(cell);
}

QVariant TBatchModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    const int column = section - (clients_ ? 1 : 0);
    return QString(column < 0 ? "client" : kBatchColumns[static_cast<size_t>(column)]);
}

void TBatchModel::sort(int column, Qt::SortOrder order) {
    // Kept even when nothing has to move below, as SetBatches and Update sort by it again.
    sortColumn_ = column;
    sortOrder_ = order;
    const int of = column - (clients_ ? 1 : 0);  // the listing's column; -1 the client's
    const auto less = [&](int a, int b) {
        // Swapping the arguments keeps the comparison strict; a negated one would call equal rows
        // less than each other, which std::stable_sort does not allow.
        if (order == Qt::DescendingOrder) std::swap(a, b);
        return of < 0 ? Client(a) < Client(b) : Less(Batch(a), Batch(b), of);
    };
    std::vector<int> from(rows_.size());
    std::iota(from.begin(), from.end(), 0);
    // The list comes by start: nothing to move for that order.
    if (column < 0 || std::is_sorted(from.begin(), from.end(), less)) return;
    // Has to come before any row moves, so that views can save their persistent indexes against
    // the old order.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sorts row numbers only, since the comparison reads the rows where they still lie; from[n] is
    // then the old row for place n.
    std::stable_sort(from.begin(), from.end(), less);
    std::vector<TBatchRecord> sorted;
    std::vector<std::string> sortedClients;
    sorted.reserve(rows_.size());
    sortedClients.reserve(rows_.size());
    std::vector<int> to(rows_.size());
    for (size_t n = 0; n < from.size(); ++n) {
        sorted.push_back(std::move(rows_[static_cast<size_t>(from[n])]));
        sortedClients.push_back(std::move(rowClients_[static_cast<size_t>(from[n])]));
        // The inverse of from: with from {2, 0, 1}, to becomes {1, 2, 0}, so a persistent index on
        // old row 2 goes to row 0.
        to[static_cast<size_t>(from[n])] = static_cast<int>(n);
    }
    rows_ = std::move(sorted);
    rowClients_ = std::move(sortedClients);
    QModelIndexList before = persistentIndexList(), after;
    for (const QModelIndex& i : before) after.append(index(to[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TBatchModel::SetBatches(std::vector<archive::TClientRecord> batches) {
    beginResetModel();
    rows_.clear();
    rowClients_.clear();
    rows_.reserve(batches.size());
    rowClients_.reserve(batches.size());
    for (archive::TClientRecord& r : batches) {
        rows_.push_back(std::move(r.record));
        rowClients_.push_back(std::move(r.client));
    }
    endResetModel();
    sort(sortColumn_, sortOrder_);
}

bool TBatchModel::Update(std::vector<archive::TClientRecord> changed) {
    // Held back until the loop is done: rows_ may grow only between beginInsertRows and
    // endInsertRows.
    std::vector<archive::TClientRecord> added;
    bool replaced = false;
    for (archive::TClientRecord& r : changed) {
        // Id and client must both match, so one id under two clients is two rows.
        size_t at = 0;
        while (at < rows_.size() && (rows_[at].id != r.record.id || rowClients_[at] != r.client)) ++at;
        if (at == rows_.size()) {
            added.push_back(std::move(r));
            continue;
        }
        if (rows_[at] == r.record) continue;
        rows_[at] = std::move(r.record);
        replaced = true;
        const int row = static_cast<int>(at);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    if (!added.empty()) {
        // The last row is inclusive: 5 rows and 2 added give 5 to 6. With none added it would fall
        // before the first, hence the test above.
        beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(added.size()) - 1);
        for (archive::TClientRecord& r : added) {
            rows_.push_back(std::move(r.record));
            rowClients_.push_back(std::move(r.client));
        }
        endInsertRows();
        sort(sortColumn_, sortOrder_);
    }
    return replaced || !added.empty();
}

}  // namespace batches
