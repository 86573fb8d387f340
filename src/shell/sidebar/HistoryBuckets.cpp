#include "shell/sidebar/HistoryBuckets.h"

#include <QCoreApplication>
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
    // Read by hand: a list of tens of thousands parses every date as it arrives, and a pattern
    // match followed by QDateTime's own parser costs several times as much. Date, 'T', time
    // with an optional fraction, and a zone; Qt alone would also take bare dates, zone-less
    // times and a blank separator, which the service never sends.
    const qsizetype size = text.size();
    const auto number = [&text, size](qsizetype at, qsizetype length, int* value) {
        if (at + length > size) {
            return false;
        }
        int n = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9') {
                return false;
            }
            n = n * 10 + (c - u'0');
        }
        *value = n;
        return true;
    };
    const auto is = [&text, size](qsizetype at, char16_t c) {
        return at < size && text.at(at).unicode() == c;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, &year) || !is(4, u'-') || !number(5, 2, &month) || !is(7, u'-') ||
        !number(8, 2, &day) || !is(10, u'T') || !number(11, 2, &hour) || !is(13, u':') ||
        !number(14, 2, &minute) || !is(16, u':') || !number(17, 2, &second)) {
        return std::nullopt;
    }
    qsizetype at = 19;
    int msecs = 0;
    if (is(at, u'.')) {
        const qsizetype start = ++at;
        int digit = 0;
        while (number(at, 1, &digit)) {
            // Milliseconds from the first three digits, rounded by the fourth.
            if (at - start < 3) {
                msecs = msecs * 10 + digit;
            } else if (at - start == 3 && digit >= 5) {
                ++msecs;
            }
            ++at;
        }
        if (at == start) {
            return std::nullopt;
        }
        for (qsizetype n = at - start; n < 3; ++n) {
            msecs *= 10;
        }
    }
    int offsetSeconds = 0;
    if (is(at, u'Z')) {
        ++at;
    } else if (is(at, u'+') || is(at, u'-')) {
        int hours = 0, minutes = 0;
        if (!number(at + 1, 2, &hours) || !is(at + 3, u':') || !number(at + 4, 2, &minutes) || hours > 23 ||
            minutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (hours * 60 + minutes) * 60 * (is(at, u'-') ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != size) {
        return std::nullopt;
    }
    QDate date(year, month, day);
    // The end of a day, as ISO 8601 allows it: the start of the next.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && msecs == 0;
    const QTime time = endOfDay ? QTime(0, 0) : QTime(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (endOfDay) {
        date = date.addDays(1);
    }
    // A fraction that rounds up to a whole second carries over.
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).addMSecs(msecs);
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

namespace {

// The first moment of a day in the clock's zone. A local-time clock stays in local time: its
// zone, once asked for, is looked up in the system's files again on every conversion.
QDateTime startOfDay(const QDate& day, const QDateTime& clock) {
    return clock.timeSpec() == Qt::TimeZone ? day.startOfDay(clock.timeZone())
                                            : day.startOfDay(clock.timeSpec(), clock.offsetFromUtc());
}

// The same moment on the clock's calendar, where days are added as the week is counted.
QDateTime onClock(const QDateTime& moment, const QDateTime& clock) {
    switch (clock.timeSpec()) {
    case Qt::TimeZone:
        return moment.toTimeZone(clock.timeZone());
    case Qt::LocalTime:
        return moment.toLocalTime();
    default:
        return moment.toOffsetFromUtc(clock.offsetFromUtc());
    }
}

} // namespace

HistoryGrouper::HistoryGrouper(const QDateTime& now)
    : m_now(now)
    , m_tomorrowStart(startOfDay(now.date().addDays(1), now).toMSecsSinceEpoch())
    , m_todayStart(startOfDay(now.date(), now).toMSecsSinceEpoch())
    , m_yesterdayStart(startOfDay(now.date().addDays(-1), now).toMSecsSinceEpoch())
    // Seven whole days back counts on the wall clock, so across a daylight saving change it
    // is an hour more or less than 168 hours.
    , m_weekStart(now.addDays(-7).toMSecsSinceEpoch()) {}

HistoryGroup HistoryGrouper::group(const std::optional<QDateTime>& created) const {
    if (!created) {
        return HistoryGroup::Today;
    }
    // Compared as instants against the boundaries worked out once: a list of tens of thousands
    // converts none of its dates into the clock's zone.
    const qint64 at = created->toMSecsSinceEpoch();
    if (at >= m_tomorrowStart) {
        // Dated after today: less than a week from now either way.
        return HistoryGroup::Week;
    }
    if (at >= m_todayStart) {
        return HistoryGroup::Today;
    }
    if (at >= m_yesterdayStart) {
        return HistoryGroup::Yesterday;
    }
    return at > m_weekStart ? HistoryGroup::Week : HistoryGroup::Older;
}

qint64 HistoryGrouper::nextChange(const std::optional<QDateTime>& oldestOfWeek) const {
    if (!oldestOfWeek) {
        return m_tomorrowStart;
    }
    return qMin(m_tomorrowStart, onClock(*oldestOfWeek, m_now).addDays(7).toMSecsSinceEpoch());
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
