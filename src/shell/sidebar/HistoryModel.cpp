#include "shell/sidebar/HistoryModel.h"

#include <array>

namespace quelm {

HistoryModel::HistoryModel(Clock clock, QObject* parent)
    : QAbstractListModel(parent)
    , m_clock(std::move(clock)) {
    rebuild();
}

void HistoryModel::setConversations(const std::optional<QList<ConversationSummary>>& conversations) {
    m_conversations = conversations;
    m_lowerTitles.clear();
    m_lowerSummaries.clear();
    m_titles.clear();
    m_created.clear();
    if (m_conversations) {
        const qsizetype n = m_conversations->size();
        m_lowerTitles.reserve(n);
        m_lowerSummaries.reserve(n);
        m_titles.reserve(n);
        m_created.reserve(n);
        for (const ConversationSummary& c : *m_conversations) {
            m_lowerTitles.push_back(c.title.value_or(QString()).toLower());
            m_lowerSummaries.push_back(c.summary.value_or(QString()).toLower());
            m_titles.push_back(displayTitle(c));
            m_created.push_back(parseCreatedAt(c.createdAt));
        }
    }
    rebuild();
}

void HistoryModel::setQuery(const QString& query) {
    if (query == m_query) {
        return;
    }
    const bool sameFilter = normalizedHistoryQuery(query) == normalizedHistoryQuery(m_query);
    m_query = query;
    if (sameFilter) {
        // Only the highlighting follows the raw text.
        if (!m_rows.empty()) {
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {QueryRole});
        }
        return;
    }
    rebuild();
}

void HistoryModel::setActiveID(const std::optional<QString>& id) {
    if (id == m_activeID) {
        return;
    }
    const std::optional<QString> old = m_activeID;
    m_activeID = id;
    emitRowChanged(old, ActiveRole);
    emitRowChanged(m_activeID, ActiveRole);
}

void HistoryModel::setRenamingID(const std::optional<QString>& id) {
    if (id == m_renamingID) {
        return;
    }
    const std::optional<QString> old = m_renamingID;
    m_renamingID = id;
    emitRowChanged(old, RenamingRole);
    emitRowChanged(m_renamingID, RenamingRole);
}

void HistoryModel::emitRowChanged(const std::optional<QString>& id, int role) {
    if (!id) {
        return;
    }
    const int row = rowOfID(*id);
    if (row >= 0) {
        emit dataChanged(index(row), index(row), {role});
    }
}

void HistoryModel::rebuild() {
    beginResetModel();
    m_rows.clear();
    m_message.clear();
    if (!m_conversations) {
        m_message = tr("Loading…");
    } else if (m_conversations->isEmpty()) {
        m_message = tr("No conversations yet");
    } else {
        const QString needle = normalizedHistoryQuery(m_query);
        const HistoryGrouper grouper(m_clock());
        std::array<std::vector<int>, 4> groups;
        const int n = int(m_conversations->size());
        for (int i = 0; i < n; ++i) {
            if (!needle.isEmpty() && !m_lowerTitles[i].contains(needle) &&
                !m_lowerSummaries[i].contains(needle)) {
                continue;
            }
            groups[static_cast<int>(grouper.group(m_created[i]))].push_back(i);
        }
        for (int g = 0; g < 4; ++g) {
            if (groups[g].empty()) {
                continue;
            }
            const int header = int(m_rows.size());
            m_rows.push_back({Kind::Header, g, header});
            for (int i : groups[g]) {
                m_rows.push_back({Kind::Conversation, i, header});
            }
        }
        if (m_rows.empty()) {
            m_message = tr("No matches");
        }
    }
    if (m_rows.empty()) {
        m_rows.push_back({Kind::Message, -1, -1});
    }
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) {
        return {};
    }
    const Row& row = m_rows[index.row()];
    switch (role) {
    case KindRole:
        return static_cast<int>(row.kind);
    case Qt::DisplayRole:
    case TitleRole:
        switch (row.kind) {
        case Kind::Header:
            return historyGroupLabel(static_cast<HistoryGroup>(row.value));
        case Kind::Conversation:
            return m_titles[row.value];
        case Kind::Message:
            return m_message;
        }
        return {};
    case Qt::AccessibleTextRole:
        return data(index, TitleRole);
    case IDRole:
        return row.kind == Kind::Conversation ? (*m_conversations)[row.value].id : QVariant();
    case ActiveRole:
        return row.kind == Kind::Conversation && m_activeID &&
               *m_activeID == (*m_conversations)[row.value].id;
    case RenamingRole:
        return row.kind == Kind::Conversation && m_renamingID &&
               *m_renamingID == (*m_conversations)[row.value].id;
    case QueryRole:
        return m_query;
    default:
        return {};
    }
}

HistoryModel::Kind HistoryModel::kind(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row].kind : Kind::Message;
}

const ConversationSummary* HistoryModel::conversation(int row) const {
    if (row < 0 || row >= int(m_rows.size()) || m_rows[row].kind != Kind::Conversation) {
        return nullptr;
    }
    return &(*m_conversations)[m_rows[row].value];
}

int HistoryModel::rowOfID(const QString& id) const {
    for (int r = 0; r < int(m_rows.size()); ++r) {
        if (m_rows[r].kind == Kind::Conversation && (*m_conversations)[m_rows[r].value].id == id) {
            return r;
        }
    }
    return -1;
}

int HistoryModel::headerRowFor(int row) const {
    return row >= 0 && row < int(m_rows.size()) && m_rows[row].kind != Kind::Message ? m_rows[row].header
                                                                                     : -1;
}

QStringList HistoryModel::groupLabels() const {
    QStringList labels;
    for (const Row& row : m_rows) {
        if (row.kind == Kind::Header) {
            labels.append(historyGroupLabel(static_cast<HistoryGroup>(row.value)));
        }
    }
    return labels;
}

} // namespace quelm
