#pragma once

#include "stores/agentsettings/QuelmSettingsStore.h"
#include "ui/SnapshotListModel.h"

#include <QString>

namespace quelm {

// What a row of the library shows of a skill or a subagent.
struct LibraryRow {
    QString id;
    QString name;
    QString description;
    bool enabled = false;
};

// The skills or the subagents the store holds, in its order, as list rows.
class LibraryModel : public SnapshotListModel<LibraryRow> {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, DescriptionRole, EnabledRole, BusyRole };
    using Kind = QuelmSettingsStore::LibraryKind;

    LibraryModel(QuelmSettingsStore* store, Kind kind, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<LibraryRow> rowsOf(Kind kind) const;

    QuelmSettingsStore* m_store;
    Kind m_kind;
};

} // namespace quelm
