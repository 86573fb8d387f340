#pragma once

#include "stores/workspace/AuditRow.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace quelm {

// The audit entries in the order received: the action, and a caption line of who, on what
// and when.
class AuditLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CaptionRole = Qt::UserRole + 1, IdRole };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QList<AuditRow>& entries);

    // "actor · type · time", each part only when present; empty when none is.
    static QString caption(const AuditRow& row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<AuditRow> m_entries;
    // Captions as first asked for: the timestamp formatting is not free, and a long log only
    // ever shows a screenful of them.
    mutable QList<std::optional<QString>> m_captions;
};

} // namespace quelm
