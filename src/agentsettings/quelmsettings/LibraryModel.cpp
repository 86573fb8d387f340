#include "agentsettings/quelmsettings/LibraryModel.h"

namespace quelm {

LibraryModel::LibraryModel(QuelmSettingsStore* store, Kind kind, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_kind(kind) {
    connect(store, &QuelmSettingsStore::skillsChanged, this, [this] {
        if (m_kind == Kind::Skills) {
            reset();
        }
    });
    connect(store, &QuelmSettingsStore::subagentsChanged, this, [this] {
        if (m_kind == Kind::Subagents) {
            reset();
        }
    });
    connect(store, &QuelmSettingsStore::libraryBusyChanged, this, [this] {
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1), {BusyRole});
        }
    });
}

void LibraryModel::setKind(Kind kind) {
    if (kind == m_kind) {
        return;
    }
    m_kind = kind;
    reset();
}

void LibraryModel::reset() {
    beginResetModel();
    endResetModel();
}

int LibraryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    if (m_kind == Kind::Skills) {
        const auto skills = m_store->skills();
        return skills ? int(skills->size()) : 0;
    }
    const auto subagents = m_store->subagents();
    return subagents ? int(subagents->size()) : 0;
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    QString id, name, description;
    bool enabled = false;
    if (m_kind == Kind::Skills) {
        const LibrarySkill item = m_store->skills()->at(index.row());
        id = item.id;
        name = item.name;
        description = item.description;
        enabled = item.enabled;
    } else {
        const LibrarySubagent item = m_store->subagents()->at(index.row());
        id = item.id;
        name = item.name;
        description = item.description;
        enabled = item.enabled;
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return name;
    case IdRole:
        return id;
    case DescriptionRole:
        return description;
    case EnabledRole:
        return enabled;
    case BusyRole:
        return m_store->isLibraryItemBusy(m_kind, id);
    default:
        return {};
    }
}

} // namespace quelm
