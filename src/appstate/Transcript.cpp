#include "appstate/Transcript.h"

#include "appstate/StoredMessages.h"
#include "conversation/CacheQueue.h"
#include "service/APIClient.h"
#include "core/errors/APIError.h"
#include "core/errors/Error.h"
#include "service/json/DecodeInBackground.h"

#include <QFutureWatcher>
#include <QPointer>

namespace quelm {

Transcript::Transcript(APIClient* api, std::function<std::optional<QString>()> signedInUser,
                       std::shared_ptr<CacheQueue> cache, QObject* parent)
    : QAbstractListModel(parent)
    , m_api(api)
    , m_cache(std::move(cache))
    , m_signedInUser(std::move(signedInUser)) {}

Transcript::~Transcript() = default;

// ---------------------------------------------------------------- the model

int Transcript::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_messages.size());
}

QVariant Transcript::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ChatMessage& message = m_messages.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return message.text();
    case MessageRole:
        return QVariant::fromValue(message);
    case IdRole:
        return message.id;
    case AuthorRole:
        return static_cast<int>(message.role);
    default:
        return {};
    }
}

QHash<int, QByteArray> Transcript::roleNames() const {
    return {{Qt::DisplayRole, "text"}, {MessageRole, "message"}, {IdRole, "id"}, {AuthorRole, "author"}};
}

// ---------------------------------------------------------------- the transcript as a whole

void Transcript::clear() {
    beginGeneration();
    writeMessages({});
    setConversationID(std::nullopt);
    m_cache->clear();
}

QCoro::Task<void> Transcript::open(QString id) {
    if (m_conversationID == id && !m_messages.isEmpty()) {
        co_return;
    }
    QPointer<Transcript> self(this);
    const quint64 generation = beginGeneration();
    setIsLoadingConversation(true);
    std::optional<QList<StoredUIMessage>> stored;
    ChatErrorState failure;
    try {
        stored = co_await m_api->fetchConversationMessages(id);
    } catch (const APIError& e) {
        // Deleted, or a link with a wrong id: Retry would only ask for it again.
        failure = e.status() == 404
                      ? ChatErrorState{tr("This conversation was not found. It may have been deleted."),
                                       ChatErrorState::Kind::Note}
                      : ChatErrorState{e.description()};
    } catch (const std::exception& e) {
        failure = ChatErrorState{describeError(e)};
    }
    if (!self || !isCurrent(generation)) {
        // A newer open, a new chat or a send took over the transcript meanwhile.
        co_return;
    }
    if (!stored) {
        // The requested conversation is the open one now, without its messages: what was shown
        // before must not stay on screen under its error, where a retry, an edit or a send would
        // act on it. The copy on disk is left as it is.
        writeMessages({});
        setConversationID(id);
        setLastError(failure);
        setIsLoadingConversation(false);
        co_return;
    }
    // Thousands of messages take longer to convert than a frame lasts: the window goes on
    // painting meanwhile, and what was received is let go of there too.
    QCoro::Task<QList<ChatMessage>> converting = runInBackground<QList<ChatMessage>>(
        [received = std::move(*stored)] { return convertStoredMessages(received); });
    QList<ChatMessage> converted = co_await converting;
    if (!self || !isCurrent(generation)) {
        co_return;
    }
    writeMessages(std::move(converted));
    setConversationID(id);
    // An error shown so far belonged to what was open before (a failed open of this or another
    // conversation among them); its Retry must not act on this one.
    setLastError(std::nullopt);
    if (const auto user = m_signedInUser()) {
        m_owner = *user;
    }
    saveCache();
    setIsLoadingConversation(false);
}

void Transcript::restoreCache() {
    if (!m_messages.isEmpty()) {
        return;
    }
    using Watcher = QFutureWatcher<std::optional<ConversationCache::Snapshot>>;
    // A child of this transcript, so nothing arrives once it is gone.
    auto* watcher = new Watcher(this);
    connect(watcher, &Watcher::finished, this, [this, watcher, generation = m_generation] {
        watcher->deleteLater();
        cacheRestored(watcher->result(), generation);
    });
    watcher->setFuture(m_cache->load());
}

void Transcript::cacheRestored(std::optional<ConversationCache::Snapshot> cached, quint64 generation) {
    // An open, a new chat or a send that came first wins over the copy on disk.
    if (!cached || !isCurrent(generation) || !m_messages.isEmpty()) {
        return;
    }
    if (m_owner && cached->ownerUserID != m_owner) {
        // Someone else signed in while the file was being read: it is not theirs to see.
        m_cache->clear();
        return;
    }
    writeMessages(std::move(cached->messages));
    setConversationID(std::move(cached->conversationID));
    m_owner = std::move(cached->ownerUserID);
}

void Transcript::saveCache() {
    m_cache->save(m_conversationID, m_messages, m_owner);
}

void Transcript::waitForCacheWrites() {
    m_cache->whenIdle().waitForFinished();
}

void Transcript::adoptUser(const QString& userID) {
    const bool hasTranscript = !m_messages.isEmpty() || m_conversationID.has_value();
    if (hasTranscript && m_owner != userID) {
        clear();
        setLastError(std::nullopt);
    }
    m_owner = userID;
}

void Transcript::selectBranch(QUuid id, int index) {
    int position = -1;
    for (int i = 0; i < m_messages.size(); ++i) {
        if (m_messages[i].id == id) {
            position = i;
            break;
        }
    }
    if (position < 0 || m_messages[position].isAssistant()) {
        return;
    }
    ChatMessage message = m_messages[position];
    if (!message.branches || index < 0 || index >= static_cast<int>(message.branches->size()) ||
        index == message.activeBranchIndex) {
        return;
    }
    std::vector<ChatBranch>& branches = *message.branches;
    if (message.activeBranchIndex >= 0 && message.activeBranchIndex < static_cast<int>(branches.size())) {
        branches[message.activeBranchIndex].tail = m_messages.mid(position + 1);
        branches[message.activeBranchIndex].userParts = message.parts;
    }
    const ChatBranch chosen = branches[index];
    message.activeBranchIndex = index;
    message.parts = chosen.userParts;

    beginGeneration();
    writeMessage(position, std::move(message));
    replaceMessagesAfter(position, chosen.tail);
    setLastError(std::nullopt);
    saveCache();
}

// ---------------------------------------------------------------- generations

quint64 Transcript::beginGeneration() {
    ++m_generation;
    // Whatever was being opened is no longer what the transcript shows.
    setIsLoadingConversation(false);
    return m_generation;
}

void Transcript::adoptConversationID(const QString& id, quint64 generation) {
    // After "New Chat" the old answer's id must not attach the new chat to it.
    if (isCurrent(generation)) {
        setConversationID(id);
    }
}

// ---------------------------------------------------------------- writes

void Transcript::writeMessages(QList<ChatMessage> messages) {
    beginResetModel();
    std::swap(m_messages, messages);
    endResetModel();
    emit messagesChanged();
    if (!messages.isEmpty()) {
        // Freeing thousands of messages would hold up the new transcript's first picture.
        freeInBackground(std::move(messages));
    }
}

void Transcript::appendMessage(ChatMessage message) {
    const int row = static_cast<int>(m_messages.size());
    beginInsertRows(QModelIndex(), row, row);
    m_messages.append(std::move(message));
    endInsertRows();
    emit messagesChanged();
}

void Transcript::writeMessage(int index, ChatMessage message) {
    m_messages[index] = std::move(message);
    messageWritten(index);
}

void Transcript::messageWritten(int index) {
    const QModelIndex row = this->index(index);
    emit dataChanged(row, row);
    emit messagesChanged();
}

void Transcript::removeMessage(int index) {
    beginRemoveRows(QModelIndex(), index, index);
    m_messages.removeAt(index);
    endRemoveRows();
    emit messagesChanged();
}

void Transcript::removeMessagesAfter(int index) {
    if (index + 1 >= m_messages.size()) {
        return;
    }
    beginRemoveRows(QModelIndex(), index + 1, static_cast<int>(m_messages.size()) - 1);
    m_messages.resize(index + 1);
    endRemoveRows();
    emit messagesChanged();
}

void Transcript::replaceMessagesAfter(int index, const QList<ChatMessage>& tail) {
    // One removal and one insertion however long either tail is: a view told of each message
    // on its own would lay out and build rows for thousands of them in one go.
    const int first = index + 1;
    const int oldCount = static_cast<int>(m_messages.size());
    if (first < oldCount) {
        beginRemoveRows(QModelIndex(), first, oldCount - 1);
        m_messages.resize(first);
        endRemoveRows();
    }
    if (!tail.isEmpty()) {
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(tail.size()) - 1);
        m_messages.append(tail);
        endInsertRows();
    }
    emit messagesChanged();
}

void Transcript::appendText(int index, const QString& text) {
    QList<MessagePart>& parts = m_messages[index].parts;
    if (!parts.isEmpty() && parts.last().isText()) {
        parts.last().text += text;
    } else {
        parts.append(MessagePart::makeText(text));
    }
    messageWritten(index);
}

void Transcript::appendPart(int index, MessagePart part) {
    m_messages[index].parts.append(std::move(part));
    messageWritten(index);
}

bool Transcript::updateToolCall(int index, const QString& callID, ToolUpdate what, const QString& value) {
    if (!quelm::updateToolCall(m_messages, index, callID, what, value)) {
        return false;
    }
    messageWritten(index);
    return true;
}

// ---------------------------------------------------------------- setters

void Transcript::setLastError(std::optional<ChatErrorState> value) {
    if (m_lastError == value) {
        return;
    }
    m_lastError = std::move(value);
    emit lastErrorChanged();
}

void Transcript::setConversationID(std::optional<QString> value) {
    if (m_conversationID == value) {
        return;
    }
    m_conversationID = std::move(value);
    emit conversationIDChanged();
}

void Transcript::setIsLoadingConversation(bool value) {
    if (m_isLoadingConversation == value) {
        return;
    }
    m_isLoadingConversation = value;
    emit isLoadingConversationChanged();
}

} // namespace quelm
