#pragma once

#include "service/records/ConversationSummary.h"
#include "shell/sidebar/HistoryBuckets.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quelm {

// The sidebar's history as one flat list: a header row before each date group's
// conversations, or a single message row while there is nothing to list. Filtering and
// grouping run over precomputed lowercase texts and dates, so a keystroke costs one pass
// over the list and no row widget exists for a conversation.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Header, Conversation, Message };
    enum Role {
        KindRole = Qt::UserRole + 1,
        IDRole,
        // the conversation's display title, the header's label or the message
        TitleRole,
        ActiveRole,
        RenamingRole,
        QueryRole,
    };

    explicit HistoryModel(Clock clock = systemClock(), QObject* parent = nullptr);

    // Absent: not loaded yet.
    void setConversations(const std::optional<QList<ConversationSummary>>& conversations);
    void setQuery(const QString& query);
    QString query() const { return m_query; }
    // The open conversation, when the chat section shows it.
    void setActiveID(const std::optional<QString>& id);
    void setRenamingID(const std::optional<QString>& id);
    std::optional<QString> renamingID() const { return m_renamingID; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    Kind kind(int row) const;
    // The conversation of a conversation row; null for other rows.
    const ConversationSummary* conversation(int row) const;
    // -1 when the conversation is not shown.
    int rowOfID(const QString& id) const;
    // The header row of the group the row belongs to, -1 when it has none.
    int headerRowFor(int row) const;
    // The labels of the groups shown, in order.
    QStringList groupLabels() const;

private:
    struct Row {
        Kind kind;
        int value; // conversation index, group, or -1 for the message
        int header;
    };

    void rebuild();
    void emitRowChanged(const std::optional<QString>& id, int role);

    Clock m_clock;
    std::optional<QList<ConversationSummary>> m_conversations;
    // Per conversation, computed when the list changes.
    std::vector<QString> m_lowerTitles;
    std::vector<QString> m_lowerSummaries;
    std::vector<QString> m_titles;
    std::vector<std::optional<QDateTime>> m_created;
    QString m_query;
    QString m_message;
    std::optional<QString> m_activeID;
    std::optional<QString> m_renamingID;
    std::vector<Row> m_rows;
};

} // namespace quelm
