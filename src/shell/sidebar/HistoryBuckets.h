#pragma once

#include "service/records/ConversationSummary.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quelm {

// The text shown for a conversation: its title, else its summary, else "New chat".
QString displayTitle(const ConversationSummary& conversation);

// The creation moment of an internet date-time ("2024-05-01T10:00:00.123Z" or without the
// fraction); absent for anything else, including the looser forms Qt would accept.
std::optional<QDateTime> parseCreatedAt(const QString& text);

// The history's groups, in this order; a conversation belongs to exactly one.
enum class HistoryGroup { Today, Yesterday, Week, Older };
QString historyGroupLabel(HistoryGroup group);
QString historyGroupID(HistoryGroup group);

// Sorts creation moments into groups as seen at one moment in the clock's time zone.
// Built once per redraw so a long list pays for the day boundaries only once.
class HistoryGrouper {
public:
    explicit HistoryGrouper(const QDateTime& now);
    // Absent creation dates count as now.
    HistoryGroup group(const std::optional<QDateTime>& created) const;
    // When the groups seen from now next change, for a list whose oldest conversation of the
    // previous seven days was created at `oldestOfWeek`: the moment it turns seven days old, or
    // the next midnight when that comes first. Milliseconds since the epoch.
    qint64 nextChange(const std::optional<QDateTime>& oldestOfWeek) const;

private:
    QDateTime m_now;
    // Milliseconds since the epoch where each group starts.
    qint64 m_tomorrowStart;
    qint64 m_todayStart;
    qint64 m_yesterdayStart;
    qint64 m_weekStart; // exclusive
};

struct HistoryBucket {
    HistoryGroup group;
    QString id;
    QString label;
    QList<ConversationSummary> items;
};

// The trimmed, lowercased query.
QString normalizedHistoryQuery(const QString& query);
// Conversations whose title or else summary contains the query, ignoring case; a blank query
// keeps all. The order stays.
QList<ConversationSummary> filteredConversations(const QList<ConversationSummary>& conversations,
                                                 const QString& query);
// The non-empty groups of the list as seen at now, each in list order.
QList<HistoryBucket> historyBuckets(const QList<ConversationSummary>& conversations, const QDateTime& now);

// Where the history reads the time; tests and benchmarks pass a fixed moment in a chosen zone.
using Clock = std::function<QDateTime()>;
Clock systemClock();

} // namespace quelm
