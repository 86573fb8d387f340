/*
 * Keeps each message's feedback vote in QSettings: a map from the message ID's text to "up" or
 * "down", and beside it a list of the same keys, oldest first. The constructor reads both and
 * rebuilds an order that holds every stored key once. setVote edits the map and the order
 * together, drops the oldest keys past kMaxEntries, and writes both settings back on every call. A
 * vote of None is stored as no entry.
 */
#include "chat/FeedbackVoteStore.h"

#include "conversation/ChatMessage.h"

#include <QSet>
#include <QSettings>
#include <QVariantMap>

namespace quelm {

const QString FeedbackVoteStore::settingsKey = QStringLiteral("quelm.feedback.votes.v1");
const QString FeedbackVoteStore::orderSettingsKey = QStringLiteral("quelm.feedback.votes.v1.order");

QString feedbackVoteRawValue(FeedbackVote vote) {
    switch (vote) {
    case FeedbackVote::Up:
        return QStringLiteral("up");
    case FeedbackVote::Down:
        return QStringLiteral("down");
    case FeedbackVote::None:
        break;
    }
    return QStringLiteral("none");
}

// Anything else, including other casing, matches none of these; vote reads it as None.
std::optional<FeedbackVote> feedbackVoteFromRaw(const QString& raw) {
    if (raw == QLatin1String("none")) {
        return FeedbackVote::None;
    }
    if (raw == QLatin1String("up")) {
        return FeedbackVote::Up;
    }
    if (raw == QLatin1String("down")) {
        return FeedbackVote::Down;
    }
    return std::nullopt;
}

FeedbackVoteStore::FeedbackVoteStore() {
    const QVariant stored = m_settings.value(settingsKey);
    // Either map type is read; any other stored value leaves the store empty.
    if (stored.typeId() == QMetaType::QVariantMap || stored.typeId() == QMetaType::QVariantHash) {
        const QVariantMap map = stored.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // One value of another type must not cost the user every other vote: skip just it.
            if (it.value().typeId() == QMetaType::QString) {
                m_votes.insert(it.key(), it.value().toString());
            }
        }
    }

    // Entries the order list does not know (written elsewhere, or before it existed) count as
    // the oldest, in the map's key order; then the recorded order.
    const QStringList recorded = m_settings.value(orderSettingsKey).toStringList();
    QSet<QString> known;
    for (const QString& key : recorded) {
        // Keys no longer voted on, and repeats, are left out of the order.
        if (m_votes.contains(key) && !known.contains(key)) {
            known.insert(key);
        }
    }
    QStringList unknown;
    for (auto it = m_votes.cbegin(); it != m_votes.cend(); ++it) {
        if (!known.contains(it.key())) {
            unknown << it.key();
        }
    }
    // Example: votes for a, b and c with a recorded order of [c, x, c] give [a, b, c]. x has no
    // vote, and the second c is already placed.
    unknown.sort();
    m_order = unknown;
    for (const QString& key : recorded) {
        if (known.remove(key)) {
            m_order << key;
        }
    }
}

FeedbackVote FeedbackVoteStore::vote(const QUuid& messageID) const {
    const auto it = m_votes.constFind(uuidText(messageID));
    if (it == m_votes.cend()) {
        return FeedbackVote::None;
    }
    return feedbackVoteFromRaw(it.value()).value_or(FeedbackVote::None);
}

void FeedbackVoteStore::setVote(FeedbackVote vote, const QUuid& messageID) {
    const QString key = uuidText(messageID);
    // A vote set again moves to the newest place; None removes the key from both.
    m_order.removeOne(key);
    if (vote == FeedbackVote::None) {
        m_votes.remove(key);
    } else {
        m_votes[key] = feedbackVoteRawValue(vote);
        m_order << key;
    }
    // The entry just written is the newest, so it is never the one evicted.
    while (static_cast<int>(m_votes.size()) > kMaxEntries && !m_order.isEmpty()) {
        m_votes.remove(m_order.takeFirst());
    }
    // Both keys are written on every change, so the stored order never lags behind the stored map.
    save();
}

void FeedbackVoteStore::save() {
    QVariantMap map;
    for (auto it = m_votes.cbegin(); it != m_votes.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    m_settings.setValue(settingsKey, map);
    m_settings.setValue(orderSettingsKey, m_order);
}

} // namespace quelm
