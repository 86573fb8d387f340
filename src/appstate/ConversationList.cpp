#include "appstate/ConversationList.h"

#include "service/APIClient.h"

#include <QPointer>

namespace quelm {

namespace {

const QString kChatChannel = QStringLiteral("chat_ui");
constexpr int kConversationListLimit = 50;

} // namespace

ConversationList::ConversationList(APIClient* api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

QCoro::Task<void> ConversationList::load() {
    QPointer<ConversationList> self(this);
    const quint64 account = m_accountGeneration;
    const quint64 edits = m_editGeneration;
    std::optional<QList<ConversationSummary>> list;
    try {
        list = co_await m_api->listConversations(kChatChannel, kConversationListLimit);
    } catch (const std::exception&) {
    }
    if (!self || account != m_accountGeneration) {
        co_return;
    }
    // A rename or a deletion made, or answered, while this answer was on its way may be missing
    // from it: shown, it would undo the edit on screen (a title renamed just after an answer
    // ended went back to the old one). The list is asked for again instead, once no edit is on
    // its way to the service.
    if (m_editsInFlight > 0) {
        m_listHeldBack = true;
        co_return;
    }
    if (edits != m_editGeneration) {
        co_await load();
        co_return;
    }
    if (list) {
        setConversations(std::move(list));
    } else if (!m_conversations) {
        setConversations(QList<ConversationSummary>{});
    }
}

QCoro::Task<void> ConversationList::deleteConversation(QString id) {
    QPointer<ConversationList> self(this);
    beginEdit();
    if (m_conversations) {
        QList<ConversationSummary> list = *m_conversations;
        list.removeIf([&](const ConversationSummary& c) { return c.id == id; });
        setConversations(std::move(list));
    }
    emit conversationDeleted(id);
    bool failed = false;
    try {
        co_await m_api->deleteConversation(id);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    // A failure brings back the entry removed above.
    if (endEdit() || failed) {
        co_await load();
    }
}

QCoro::Task<void> ConversationList::renameConversation(QString id, QString title) {
    QPointer<ConversationList> self(this);
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    beginEdit();
    if (m_conversations) {
        QList<ConversationSummary> list = *m_conversations;
        for (ConversationSummary& entry : list) {
            if (entry.id == id) {
                entry.title = trimmed;
                setConversations(std::move(list));
                break;
            }
        }
    }
    bool failed = false;
    try {
        co_await m_api->renameConversation(id, trimmed);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    // A failure brings back the service's title.
    if (endEdit() || failed) {
        co_await load();
    }
}

std::optional<QString> ConversationList::adjacentID(const std::optional<QString>& currentID,
                                                    int offset) const {
    if (!m_conversations || m_conversations->isEmpty()) {
        return std::nullopt;
    }
    const QList<ConversationSummary>& list = *m_conversations;
    qsizetype current = -1;
    if (currentID) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].id == *currentID) {
                current = i;
                break;
            }
        }
    }
    const qsizetype target = current + offset;
    if (target < 0 || target >= list.size()) {
        return std::nullopt;
    }
    return list[target].id;
}

void ConversationList::beginEdit() {
    ++m_editGeneration;
    ++m_editsInFlight;
}

bool ConversationList::endEdit() {
    ++m_editGeneration;
    --m_editsInFlight;
    if (m_editsInFlight == 0 && m_listHeldBack) {
        m_listHeldBack = false;
        return true;
    }
    return false;
}

void ConversationList::clear() {
    setConversations(std::nullopt);
}

void ConversationList::setConversations(std::optional<QList<ConversationSummary>> value) {
    m_conversations = std::move(value);
    emit conversationsChanged();
}

} // namespace quelm
