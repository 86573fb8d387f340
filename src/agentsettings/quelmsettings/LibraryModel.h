#pragma once

#include "stores/agentsettings/QuelmSettingsStore.h"

#include <QAbstractListModel>

namespace quelm {

// The skills or the subagents the store holds, in its order, as list rows. It copies nothing:
// every read goes to the store.
class LibraryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, DescriptionRole, EnabledRole, BusyRole };
    using Kind = QuelmSettingsStore::LibraryKind;

    LibraryModel(QuelmSettingsStore* store, Kind kind, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void reset();

    QuelmSettingsStore* m_store;
    Kind m_kind;
};

} // namespace quelm
