#include "shell/sidebar/HistoryBuckets.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>

namespace quelm {

QString displayTitle(const ConversationSummary& conversation) {
    if (conversation.title && !conversation.title->isEmpty()) {
        return *conversation.title;
    }
    if (conversation.summary && !conversation.summary->isEmpty()) {
        return *conversation.summary;
    }
    return QCoreApplication::translate("SidebarNav", "New chat");
}

std::optional<QDateTime> parseCreatedAt(const QString& text) {
    // Date, 'T', time with optional fraction, and a zone: Qt alone also takes bare dates,
    // zone-less times and a blank separator, which the service never sends.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}

QString historyGroupLabel(HistoryGroup group) {
    switch (group) {
    case HistoryGroup::Today:
        return QStringLiteral("Today");
    case HistoryGroup::Yesterday:
        return QStringLiteral("Yesterday");
    case HistoryGroup::Week:
        return QStringLiteral("Previous 7 Days");
    case HistoryGroup::Older:
        break;
    }
    return QStringLiteral("Older");
}

QString historyGroupID(HistoryGroup group) {
    switch (group) {
    case HistoryGroup::Today:
        return QStringLiteral("today");
    case HistoryGroup::Yesterday:
        return QStringLiteral("yesterday");
    case HistoryGroup::Week:
        return QStringLiteral("week");
    case HistoryGroup::Older:
        break;
    }
    return QStringLiteral("older");
}

HistoryGrouper::HistoryGrouper(const QDateTime& now)
    : m_now(now)
    , m_today(now.date())
    , m_yesterday(m_today.addDays(-1)) {}

HistoryGroup HistoryGrouper::group(const std::optional<QDateTime>& created) const {
    if (!created) {
        return HistoryGroup::Today;
    }
    const QDateTime local = created->toTimeZone(m_now.timeZone());
    const QDate day = local.date();
    if (day == m_today) {
        return HistoryGroup::Today;
    }
    if (day == m_yesterday) {
        return HistoryGroup::Yesterday;
    }
    return wholeDays(local, m_now) <= 6 ? HistoryGroup::Week : HistoryGroup::Older;
}

qint64 HistoryGrouper::wholeDays(const QDateTime& from, const QDateTime& to) {
    if (from > to) {
        return -wholeDays(to, from);
    }
    const QDateTime start = from.toTimeZone(to.timeZone());
    qint64 days = start.date().daysTo(to.date());
    // The calendar-day count overshoots by one when the time of day has not come round yet.
    if (days > 0 && start.addDays(days) > to) {
        --days;
    }
    return days;
}

QString normalizedHistoryQuery(const QString& query) {
    return query.trimmed().toLower();
}

QList<ConversationSummary> filteredConversations(const QList<ConversationSummary>& conversations,
                                                 const QString& query) {
    const QString needle = normalizedHistoryQuery(query);
    if (needle.isEmpty()) {
        return conversations;
    }
    QList<ConversationSummary> kept;
    for (const ConversationSummary& c : conversations) {
        if (c.title.value_or(QString()).toLower().contains(needle) ||
            c.summary.value_or(QString()).toLower().contains(needle)) {
            kept.append(c);
        }
    }
    return kept;
}

QList<HistoryBucket> historyBuckets(const QList<ConversationSummary>& conversations, const QDateTime& now) {
    const HistoryGrouper grouper(now);
    QList<HistoryBucket> buckets;
    for (HistoryGroup g :
         {HistoryGroup::Today, HistoryGroup::Yesterday, HistoryGroup::Week, HistoryGroup::Older}) {
        buckets.append({g, historyGroupID(g), historyGroupLabel(g), {}});
    }
    for (const ConversationSummary& c : conversations) {
        buckets[static_cast<int>(grouper.group(parseCreatedAt(c.createdAt)))].items.append(c);
    }
    buckets.removeIf([](const HistoryBucket& b) { return b.items.isEmpty(); });
    return buckets;
}

Clock systemClock() {
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace quelm
