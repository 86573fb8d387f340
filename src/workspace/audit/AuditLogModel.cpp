#include "workspace/audit/AuditLogModel.h"

#include "ui/FormatTimestamp.h"

#include <QStringList>

namespace quelm {

void AuditLogModel::setEntries(const QList<AuditRow>& entries) {
    QList<Row> rows;
    rows.reserve(entries.size());
    // Captions are built once here, not on every paint: the timestamp formatting is not free.
    for (const AuditRow& e : entries) {
        rows.append({e.id, e.action, caption(e)});
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString AuditLogModel::caption(const AuditRow& row) {
    QStringList parts;
    if (row.actorEmail) {
        parts.append(*row.actorEmail);
    }
    const QString dot = QStringLiteral("\u00B7 ");
    if (row.targetType) {
        parts.append(dot + *row.targetType);
    }
    if (row.createdAt) {
        parts.append(dot + formatTimestamp(row.createdAt));
    }
    return parts.join(QLatin1Char(' '));
}

int AuditLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AuditLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.action;
    case Qt::AccessibleTextRole:
        return row.action + QLatin1Char(' ') + row.caption;
    case CaptionRole:
        return row.caption;
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

} // namespace quelm
