#pragma once

#include "service/records/ConversationSummary.h"
#include "shell/sidebar/HistoryBuckets.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

namespace quelm {

// The sidebar's history as one flat list: a header row before each date group's
// conversations, or a single message row while there is nothing to list. Filtering and
// grouping run over precomputed lowercase texts and dates, so a keystroke costs one pass
// over the list and no row widget exists for a conversation. The groups follow the clock: they
// are worked out again once it passes midnight or a conversation's seventh day, or jumps.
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

    // Groups the list again when the clock has moved past the next moment a conversation
    // changes group, or back; cheap when it has not. The view asks each time it draws, a timer
    // while nothing is drawn.
    void regroupIfDue();

private:
    struct Row {
        Kind kind;
        int value; // conversation index, group, or -1 for the message
        int header;
        bool operator==(const Row&) const = default;
    };
    struct Layout {
        std::vector<Row> rows;
        QString message;
        // Milliseconds since the epoch: the grouping holds from `since` until `until`.
        qint64 since;
        qint64 until;
    };

    Layout layout(const QDateTime& now) const;
    // Lays the rows out again; the callers announce the reset around it.
    void rebuild();
    void adopt(Layout&& next);
    void scheduleRegroup(qint64 now);
    void emitRowChanged(const std::optional<QString>& id, int role);

    Clock m_clock;
    QTimer m_regroupTimer;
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
    qint64 m_groupedSince = 0;
    qint64 m_groupedUntil = 0;
};

} // namespace quelm
