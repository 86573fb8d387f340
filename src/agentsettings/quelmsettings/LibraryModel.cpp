/*
 * Keeps a snapshot of the store's skills or subagents as LibraryRow values, taken again whenever
 * that list changes in the store, and answers each role from it. The busy flag is not in the
 * snapshot: it is asked of the store by kind and id on each call. A change of busy items only
 * signals dataChanged for that role across all rows.
 */
#include "agentsettings/quelmsettings/LibraryModel.h"

namespace quelm {

namespace {
// A list the store does not hold yet (nullopt) gives no rows.
template <typename Item> QList<LibraryRow> libraryRows(const std::optional<QList<Item>>& items) {
    QList<LibraryRow> rows;
    if (items) {
        rows.reserve(items->size());
        for (const Item& item : *items) {
            rows.append(LibraryRow{item.id, item.name, item.description, item.enabled});
        }
    }
    return rows;
}
} // namespace

LibraryModel::LibraryModel(QuelmSettingsStore* store, Kind kind, QObject* parent)
    : SnapshotListModel(parent)
    , m_store(store)
    , m_kind(kind) {
    connect(store, &QuelmSettingsStore::skillsChanged, this, [this] {
        // The kind is checked when the signal arrives, so a change to the list that is not shown
        // leaves the rows alone.
        if (m_kind == Kind::Skills) {
            resetRows(rowsOf(Kind::Skills));
        }
    });
    connect(store, &QuelmSettingsStore::subagentsChanged, this, [this] {
        if (m_kind == Kind::Subagents) {
            resetRows(rowsOf(Kind::Subagents));
        }
    });
    connect(store, &QuelmSettingsStore::libraryBusyChanged, this, [this] {
        // An empty model has no index range to signal.
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1), {BusyRole});
        }
    });
    resetRows(rowsOf(m_kind));
}

void LibraryModel::setKind(Kind kind) {
    if (kind == m_kind) {
        return;
    }
    // The kind goes with the rows: the busy flags of the rows are looked up under it.
    resetRows(rowsOf(kind), [this, kind] { m_kind = kind; });
}

QList<LibraryRow> LibraryModel::rowsOf(Kind kind) const {
    return kind == Kind::Skills ? libraryRows(m_store->skills()) : libraryRows(m_store->subagents());
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    const LibraryRow* row = rowAt(index);
    if (!row) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->name;
    case IdRole:
        return row->id;
    case DescriptionRole:
        return row->description;
    case EnabledRole:
        return row->enabled;
    case BusyRole:
        // Uses m_kind, which setKind changes together with the rows.
        return m_store->isLibraryItemBusy(m_kind, row->id);
    default:
        return {};
    }
}

} // namespace quelm
