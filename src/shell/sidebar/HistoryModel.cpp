/*
 * Turns a list of conversation summaries into the flat rows a list view shows: a header for each
 * nonempty date group followed by its conversations, or a single message row when there is nothing
 * to list. setConversations caches lowercase titles and summaries, display titles and parsed
 * creation times, indexed like the conversations; layout filters those against the normalized
 * query and buckets them with the injected clock, recording each row's header row. Each rebuild
 * also notes the span of time over which its grouping holds. A single-shot timer, or a queued
 * regroupIfDue call from a view, recomputes once the clock leaves that span, and resets views only
 * when the rows differ. Active and renaming IDs are matched at read time, so changing either
 * signals only the old and new rows.
 */
#include "shell/sidebar/HistoryModel.h"

#include <array>
#include <limits>

namespace quelm {

namespace {
// While nothing draws the history, how long a jump of the clock may go unseen.
constexpr int kClockCheckMs = 60 * 1000;
} // namespace

HistoryModel::HistoryModel(Clock clock, QObject* parent)
    : QAbstractListModel(parent)
    , m_clock(std::move(clock)) {
    m_regroupTimer.setSingleShot(true);
    m_regroupTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_regroupTimer, &QTimer::timeout, this, &HistoryModel::regroupIfDue);
    // With no conversations set yet, this first layout is the single "Loading…" message row.
    rebuild();
}

void HistoryModel::setConversations(const std::optional<QList<ConversationSummary>>& conversations) {
    // Announced before anything changes: until the reset, views still read the old rows.
    beginResetModel();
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
    endResetModel();
}

void HistoryModel::setQuery(const QString& query) {
    if (query == m_query) {
        return;
    }
    // If both queries normalize alike, the filtered rows cannot differ, so a reset would only lose
    // the views' scroll and current row.
    const bool sameFilter = normalizedHistoryQuery(query) == normalizedHistoryQuery(m_query);
    if (sameFilter) {
        // Only the highlighting follows the raw text.
        m_query = query;
        if (!m_rows.empty()) {
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {QueryRole});
        }
        return;
    }
    beginResetModel();
    m_query = query;
    rebuild();
    endResetModel();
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

// Nothing is emitted for a null ID, or when that conversation is filtered out of the rows.
void HistoryModel::emitRowChanged(const std::optional<QString>& id, int role) {
    if (!id) {
        return;
    }
    const int row = rowOfID(*id);
    if (row >= 0) {
        emit dataChanged(index(row), index(row), {role});
    }
}

// The layout holds from now until the first moment a conversation could change group; until stays
// at the maximum when nothing is grouped.
HistoryModel::Layout HistoryModel::layout(const QDateTime& now) const {
    Layout out;
    out.since = now.toMSecsSinceEpoch();
    out.until = std::numeric_limits<qint64>::max();
    if (!m_conversations) {
        out.message = tr("Loading…");
    } else if (m_conversations->isEmpty()) {
        out.message = tr("No conversations yet");
    } else {
        const QString needle = normalizedHistoryQuery(m_query);
        const HistoryGrouper grouper(now);
        // One bucket per HistoryGroup value, and headers come out in that value order; within a
        // group, conversations keep their input order.
        std::array<std::vector<int>, 4> groups;
        int oldestOfWeek = -1;
        const int n = int(m_conversations->size());
        for (int i = 0; i < n; ++i) {
            if (!needle.isEmpty() && !m_lowerTitles[i].contains(needle) &&
                !m_lowerSummaries[i].contains(needle)) {
                continue;
            }
            const HistoryGroup group = grouper.group(m_created[i]);
            if (group == HistoryGroup::Week &&
                (oldestOfWeek < 0 || *m_created[i] < *m_created[oldestOfWeek])) {
                oldestOfWeek = i;
            }
            groups[static_cast<int>(group)].push_back(i);
        }
        // Only the oldest conversation in the Week group is passed on, so nextChange can tell when
        // the first one would leave that group.
        out.until = grouper.nextChange(oldestOfWeek < 0 ? std::nullopt : m_created[oldestOfWeek]);
        for (int g = 0; g < 4; ++g) {
            if (groups[g].empty()) {
                continue;
            }
            // A header's own header field is its own row. For example, two Today conversations and
            // one in group 2 give rows H(0), C(0), C(0), H(3), C(3).
            const int header = int(out.rows.size());
            out.rows.push_back({Kind::Header, g, header});
            for (int i : groups[g]) {
                out.rows.push_back({Kind::Conversation, i, header});
            }
        }
        if (out.rows.empty()) {
            out.message = tr("No matches");
        }
    }
    // Loading, no conversations and no matches all end here, so the model always has at least one
    // row.
    if (out.rows.empty()) {
        out.rows.push_back({Kind::Message, -1, -1});
    }
    return out;
}

void HistoryModel::rebuild() {
    const QDateTime now = m_clock();
    adopt(layout(now));
    scheduleRegroup(now.toMSecsSinceEpoch());
}

void HistoryModel::adopt(Layout&& next) {
    m_rows = std::move(next.rows);
    m_message = std::move(next.message);
    m_groupedSince = next.since;
    m_groupedUntil = next.until;
}

void HistoryModel::regroupIfDue() {
    const QDateTime now = m_clock();
    const qint64 at = now.toMSecsSinceEpoch();
    if (at >= m_groupedSince && at < m_groupedUntil) {
        scheduleRegroup(at);
        return;
    }
    Layout next = layout(now);
    // Equal rows leave the views untouched, but the new span is still adopted so the next check
    // looks at the new boundary.
    if (next.rows == m_rows) {
        // A new day that moves no conversation: the views keep their rows.
        adopt(std::move(next));
    } else {
        beginResetModel();
        adopt(std::move(next));
        endResetModel();
    }
    scheduleRegroup(at);
}

void HistoryModel::scheduleRegroup(qint64 now) {
    // The timer runs on the monotonic clock: a wall clock set by hand, or a machine waking from
    // sleep, is noticed at the next check at the latest.
    const qint64 due = m_groupedUntil > now ? m_groupedUntil - now : kClockCheckMs;
    // The cap also keeps the int conversion in range: with until at the qint64 maximum, until
    // minus now would overflow an int, and the cap brings it down to 60000. A boundary 5 s away
    // waits 5000 ms.
    m_regroupTimer.start(int(qMin<qint64>(due, kClockCheckMs)));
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
        // Only conversation rows carry an ID; headers and the message row give an invalid
        // QVariant.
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

// Out of range reads as Message, so callers such as the view's isConversation need no separate
// bounds check.
HistoryModel::Kind HistoryModel::kind(int row) const {
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row].kind : Kind::Message;
}

const ConversationSummary* HistoryModel::conversation(int row) const {
    if (row < 0 || row >= int(m_rows.size()) || m_rows[row].kind != Kind::Conversation) {
        return nullptr;
    }
    return &(*m_conversations)[m_rows[row].value];
}

// A linear scan over the rows; it returns the first match and -1 when the conversation is filtered
// out or absent.
int HistoryModel::rowOfID(const QString& id) const {
    for (int r = 0; r < int(m_rows.size()); ++r) {
        if (m_rows[r].kind == Kind::Conversation && (*m_conversations)[m_rows[r].value].id == id) {
            return r;
        }
    }
    return -1;
}

// The message row has header -1 already; checking it here also covers rows out of range.
int HistoryModel::headerRowFor(int row) const {
    return row >= 0 && row < int(m_rows.size()) && m_rows[row].kind != Kind::Message ? m_rows[row].header
                                                                                     : -1;
}

// Labels come in row order, which is group order, one per nonempty group.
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
