#pragma once

#include "service/SettingsFile.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <QHash>
#include <QSettings>

namespace quelm {

// A message's vote. Votes stay on this computer; they are never sent.
enum class FeedbackVote { None, Up, Down };

QString feedbackVoteRawValue(FeedbackVote vote);
// Exactly "none", "up" and "down" give a vote; any other text gives none at all.
std::optional<FeedbackVote> feedbackVoteFromRaw(const QString& raw);

// The locally stored votes by message id, kept in the user settings under
// "quelm.feedback.votes.v1" (a map of id text to "up" / "down"). One instance per process,
// created by the program and handed down; tests build their own over an isolated settings path.
class FeedbackVoteStore {
public:
    static constexpr int kMaxEntries = 500;
    static const QString settingsKey;
    // Age order of the entries, oldest first, so that the cap evicts the oldest votes.
    static const QString orderSettingsKey;

    // Reads the stored map once. Entries whose value is not text are dropped; the rest stay.
    FeedbackVoteStore();

    FeedbackVote vote(const QUuid& messageID) const;
    // Stores (up, down) or clears (none) the vote and writes the whole map back.
    void setVote(FeedbackVote vote, const QUuid& messageID);

    int count() const { return static_cast<int>(m_votes.size()); }

private:
    void save();

    // Kept open: Qt writes its changes out in the background instead of once per vote.
    QSettings m_settings{SettingsFile::format(), QSettings::UserScope, QStringLiteral("quelm"),
                         QStringLiteral("quelm")};
    QHash<QString, QString> m_votes;
    QStringList m_order;
};

} // namespace quelm
