/*
 * Flattens the store's tool catalogue into one list of rows, each naming a group and, for tool
 * rows, a tool index inside it. rebuild recomputes the rows whenever the store reports new tools.
 * data reads the current catalogue through those indices, so the rows and the catalogue must
 * change together.
 */
#include "agentsettings/quelmsettings/ToolsModel.h"

#include "stores/agentsettings/QuelmSettingsStore.h"

namespace quelm {

ToolsModel::ToolsModel(QuelmSettingsStore* store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store) {
    connect(store, &QuelmSettingsStore::toolsChanged, this, &ToolsModel::rebuild);
    rebuild();
}

QString ToolsModel::headerText(const QString& label, const std::optional<QString>& availabilityLabel) {
    if (!availabilityLabel) {
        return label;
    }
    return tr("%1 · %2").arg(label, *availabilityLabel);
}

void ToolsModel::rebuild() {
    beginResetModel();
    m_rows.clear();
    // No catalogue yet means no rows.
    if (const auto catalog = m_store->tools()) {
        for (int g = 0; g < catalog->groups.size(); ++g) {
            // Every group gets a header row, even one with no tools. Groups of 2 and 0 tools give
            // (0,-1), (0,0), (0,1), (1,-1).
            m_rows.append({g, -1});
            for (int t = 0; t < catalog->groups.at(g).tools.size(); ++t) {
                m_rows.append({g, t});
            }
        }
    }
    endResetModel();
}

int ToolsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ToolsModel::data(const QModelIndex& index, int role) const {
    const auto catalog = m_store->tools();
    // Rows past the end or a missing catalogue give an empty value rather than reaching into the
    // lists.
    if (!index.isValid() || index.row() >= m_rows.size() || !catalog) {
        return {};
    }
    const Row row = m_rows.at(index.row());
    const QuelmToolGroup& group = catalog->groups.at(row.group);
    if (row.tool < 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return headerText(group.label, group.availabilityLabel);
        case IsHeaderRole:
            return true;
        default:
            return {};
        }
    }
    const QuelmTool& tool = group.tools.at(row.tool);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return tool.name;
    case IsHeaderRole:
        return false;
    case DescriptionRole:
        return tool.description;
    case AvailableRole:
        return tool.available;
    default:
        return {};
    }
}

} // namespace quelm
