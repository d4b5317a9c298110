// The history window's list: the batches as rows of the listing's columns
// (kBatchColumns), after the client where the store holds several
// instruments', held in a vector, sorted by the column's own values; the
// results above their class's threshold marked.
#pragma once

#include "archive/queries.h"
#include "archive/record.h"

#include <QAbstractTableModel>
#include <QColor>

#include <vector>

namespace batches {

// A result above its class's threshold stands out in the list on this
// background (a light vermilion).
inline const QColor kAboveColour(250, 205, 175);

class TBatchModel : public QAbstractTableModel {
public:
    // WITHCLIENTS: the first column is each batch's client.
    explicit TBatchModel(bool withClients = false) : clients_(withClients) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // By the column's values: numbers as numbers, times as instants, the
    // results by their value; the selection stays with its batches.
    void sort(int column, Qt::SortOrder order) override;

    // All rows anew.
    void SetBatches(std::vector<archive::TClientRecord> batches);
    // Each of CHANGED in place of the row of its client and id, or added;
    // in the sort order in force. Answers whether anything changed.
    bool Update(std::vector<archive::TClientRecord> changed);

    bool WithClients() const { return clients_; }
    const archive::TBatchRecord& Batch(int row) const { return rows_[static_cast<size_t>(row)]; }
    const std::string& Client(int row) const { return rowClients_[static_cast<size_t>(row)]; }
    const std::vector<archive::TBatchRecord>& Batches() const { return rows_; }
    const std::vector<std::string>& Clients() const { return rowClients_; }

private:
    bool clients_;
    std::vector<archive::TBatchRecord> rows_;
    std::vector<std::string> rowClients_;  // of each row
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace batches
