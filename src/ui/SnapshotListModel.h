#pragma once

#include <QAbstractListModel>
#include <QList>

#include <utility>

namespace quelm {

// A list model over a copy of its store's rows (an implicitly shared QList: taking it copies
// nothing). The copy is what lets a new list keep Qt's order for a reset: views and proxies are
// told while they still read the old rows, then the rows are replaced, then they are told again.
// A model that read the store's list in place could only announce a change already made.
template <typename Row> class SnapshotListModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

protected:
    using QAbstractListModel::QAbstractListModel;

    // The row at the index, or null for an index that names none.
    const Row* rowAt(const QModelIndex& index) const {
        if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size()) {
            return nullptr;
        }
        return &m_rows.at(index.row());
    }

    void resetRows(QList<Row> rows) {
        resetRows(std::move(rows), [] {});
    }

    // As resetRows, and `alongside` changes, in the same reset, more of what data() reads.
    template <typename Change> void resetRows(QList<Row> rows, Change&& alongside) {
        beginResetModel();
        m_rows = std::move(rows);
        std::forward<Change>(alongside)();
        endResetModel();
    }

private:
    QList<Row> m_rows;
};

} // namespace quelm
