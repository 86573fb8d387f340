/*
 * Serves audit rows to list views: the action as display text, plus a caption line made on first
 * request. setEntries replaces the rows and the caption cache together, so the cache's indices
 * keep matching the rows.
 */
#include "workspace/audit/AuditLogModel.h"

#include "ui/FormatTimestamp.h"

#include <QStringList>

namespace quelm {

void AuditLogModel::setEntries(const QList<AuditRow>& entries) {
    beginResetModel();
    m_entries = entries;
    // One empty slot per row, so data() can index the cache by row directly.
    m_captions = QList<std::optional<QString>>(entries.size());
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
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant AuditLogModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value rather than an out-of-range read.
    if (!index.isValid() || index.row() >= m_entries.size()) {
        return {};
    }
    const AuditRow& entry = m_entries.at(index.row());
    const auto captionOf = [&] {
        // A reference into the mutable cache, so a const data() call can store the caption it
        // computed.
        std::optional<QString>& caption = m_captions[index.row()];
        if (!caption) {
            caption = AuditLogModel::caption(entry);
        }
        return *caption;
    };
    switch (role) {
    case Qt::DisplayRole:
        return entry.action;
    case Qt::AccessibleTextRole:
        return entry.action + QLatin1Char(' ') + captionOf();
    case CaptionRole:
        return captionOf();
    case IdRole:
        return entry.id;
    default:
        return {};
    }
}

} // namespace quelm
