#pragma once

#include "conversation/ChatMessage.h"
#include "conversation/ConversationCache.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quelm {

class APIClient;
class CacheQueue;

// The open conversation: its messages, its id, the error shown above it, and the copy kept
// on disk for the next start. It is a list model of the messages, one row each: every write
// reports what happened to single rows (inserted, data changed, removed) or that the list was
// reset as a whole, then messagesChanged, so a view redraws one row per streamed delta. Views
// read the messages through messages(), without copying them into variants.
//
// Each replacement of the transcript starts a generation; an open or a stream that began
// in an earlier one drops its results.
class Transcript : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles {
        // Qt::DisplayRole: the message's text.
        MessageRole = Qt::UserRole + 1, // the whole ChatMessage
        IdRole,                         // its QUuid
        AuthorRole,                     // ChatMessage::Role, as an int
    };

    // signedInUser tells who is signed in now; a conversation opened from the service and
    // the copy on disk belong to that user. The copy on disk is read and written through
    // cache, the queue every transcript over the same data folder shares.
    Transcript(APIClient* api, std::function<std::optional<QString>()> signedInUser,
               std::shared_ptr<CacheQueue> cache, QObject* parent = nullptr);
    ~Transcript() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // messages notifies on every write, the other fields only when they change.
    const QList<ChatMessage>& messages() const { return m_messages; }
    std::optional<QString> conversationID() const { return m_conversationID; }
    bool isLoadingConversation() const { return m_isLoadingConversation; }
    std::optional<ChatErrorState> lastError() const { return m_lastError; }
    void setLastError(std::optional<ChatErrorState> value);

    // --- the transcript as a whole
    // Empty, without id, in a new generation, and no copy on disk; whose it is stays.
    void clear();
    // Opens a stored conversation unless it is the one shown, clearing the error shown. A failure
    // leaves the requested conversation open and empty, and reports it in lastError.
    QCoro::Task<void> open(QString id);
    // The copy on disk, read off the GUI thread and shown when it arrives, unless the
    // transcript has been replaced or written meanwhile.
    void restoreCache();
    // Written off the GUI thread from a copy of what is shown now.
    void saveCache();
    // Blocks until the cache writes asked for so far have landed: for the end of the program only.
    void waitForCacheWrites();
    // The transcript belongs to userID from now on; another user's is cleared first.
    void adoptUser(const QString& userID);
    // Nobody's: whoever signs in next does not get what is shown now.
    void forgetOwner() { m_owner.reset(); }
    // Shows branch index of the user message id, keeping the branch it leaves.
    void selectBranch(QUuid id, int index);

    // --- generations
    quint64 beginGeneration();
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    // Ends the generation without announcing anything, for a state that is going away.
    void abandon() { ++m_generation; }
    // The conversation id a stream of that generation learnt; a later generation ignores it.
    void adoptConversationID(const QString& id, quint64 generation);

    // --- single messages, each announced as its row
    void appendMessage(ChatMessage message);
    void writeMessage(int index, ChatMessage message);
    void removeMessage(int index);
    void removeMessagesAfter(int index);
    // The messages after index give way to tail: one removal, then one insertion.
    void replaceMessagesAfter(int index, const QList<ChatMessage>& tail);
    // In place, so that thousands of deltas do not copy a long answer each time: text to the
    // message's last text part (a new part unless the last one is text), a new part.
    void appendText(int index, const QString& text);
    void appendPart(int index, MessagePart part);
    // False, and nothing announced, when the message has no such tool call.
    bool updateToolCall(int index, const QString& callID, ToolUpdate what, const QString& value);

signals:
    void messagesChanged();
    void conversationIDChanged();
    void isLoadingConversationChanged();
    void lastErrorChanged();

private:
    void writeMessages(QList<ChatMessage> messages);
    void messageWritten(int index);
    void setConversationID(std::optional<QString> value);
    void setIsLoadingConversation(bool value);
    void cacheRestored(std::optional<ConversationCache::Snapshot> cached, quint64 generation);

    APIClient* m_api;
    std::shared_ptr<CacheQueue> m_cache;
    std::function<std::optional<QString>()> m_signedInUser;

    QList<ChatMessage> m_messages;
    std::optional<QString> m_conversationID;
    bool m_isLoadingConversation = false;
    std::optional<ChatErrorState> m_lastError;
    quint64 m_generation = 0;
    // Whose transcript (and cache) this is; absent when nobody's is known.
    std::optional<QString> m_owner;
};

} // namespace quelm
