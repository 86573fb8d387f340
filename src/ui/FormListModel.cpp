/*
 * Serves a flat list of FormRow values to ListRowDelegate, each field under its own role. setRows
 * swaps the whole list inside a model reset, so views drop every index and read again.
 */
#include "ui/FormListModel.h"

namespace quelm {

void FormListModel::setRows(QList<FormRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int FormListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a row is being asked for children, and rows have none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FormListModel::data(const QModelIndex& index, int role) const {
    // Rows out of range give an empty QVariant instead of reaching at().
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const FormRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case ListRowDelegate::KindRole:
        return int(row.kind);
    case ListRowDelegate::ValueRole:
        return row.value;
    case ListRowDelegate::SecondaryValueRole:
        return row.secondaryValue;
    case ListRowDelegate::SymbolRole:
        return row.symbol;
    case ListRowDelegate::KeyRole:
        return row.key;
    default:
        return {};
    }
}

Qt::ItemFlags FormListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Only links can be chosen; headers and values are read, not picked.
    return m_rows.at(index.row()).kind == ListRowDelegate::Link ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                                                : Qt::ItemIsEnabled;
}

} // namespace quelm
