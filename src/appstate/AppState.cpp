#include "appstate/AppState.h"

#include "admin/store/AdminStore.h"
#include "agentsettings/store/MarketplaceStore.h"
#include "agentsettings/store/QuelmSettingsStore.h"
#include "conversation/ChatStream.h"
#include "conversation/ConversationCache.h"
#include "service/APIClient.h"
#include "service/auth/AuthClient.h"
#include "service/auth/AuthError.h"
#include "service/json/JSONDecoder.h"
#include "service/Tasks.h"
#include "service/auth/TokenStore.h"
#include "workspace/store/ProfileStore.h"
#include "workspace/store/WorkspaceStore.h"

#include <QPointer>
#include <QUrlQuery>

namespace quelm {

namespace {

const QString kChatChannel = QStringLiteral("chat_ui");
constexpr int kConversationListLimit = 50;

struct SectionName {
    AppState::Section section;
    const char* name;
};

constexpr SectionName kSectionNames[] = {
    {AppState::Section::Chat, "chat"},
    {AppState::Section::QuelmSettings, "quelmSettings"},
    {AppState::Section::Integrations, "integrations"},
    {AppState::Section::Marketplace, "marketplace"},
    {AppState::Section::Profile, "profile"},
    {AppState::Section::Workspace, "workspace"},
    {AppState::Section::Admin, "admin"},
};

} // namespace

QString AppState::rawValue(Section section) {
    for (const auto& entry : kSectionNames) {
        if (entry.section == section) {
            return QString::fromLatin1(entry.name);
        }
    }
    return {};
}

std::optional<AppState::Section> AppState::sectionFromRawValue(const QString& value) {
    for (const auto& entry : kSectionNames) {
        if (value == QLatin1String(entry.name)) {
            return entry.section;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- construction

AppState::AppState(QObject* parent)
    : QObject(parent) {
    m_auth = new AuthClient(this);
    construct();
}

AppState::AppState(std::shared_ptr<TokenStore> tokenStore, QObject* parent)
    : QObject(parent) {
    m_auth = new AuthClient(std::move(tokenStore), this);
    construct();
}

AppState::~AppState() {
    // A stream still running must not write into a state that is going away.
    ++m_transcriptGeneration;
    if (m_streamTask) {
        m_streamTask->cancel();
    }
}

void AppState::construct() {
    // The order matters to nobody at run time, but it is the documented one: the sign-in
    // client, the REST client over it, the chat client over that, then the stores.
    m_api = new APIClient(m_auth, this);
    m_chat = new ChatStream(m_api, this);
    m_quelmSettings = new QuelmSettingsStore(m_api, this);
    m_marketplace = new MarketplaceStore(m_api, this);
    m_workspace = new WorkspaceStore(m_api, this);
    m_admin = new AdminStore(m_api, this);
    m_profile = new ProfileStore(m_api, this);
}

void AppState::resetStores() {
    m_quelmSettings->reset();
    m_marketplace->reset();
    m_workspace->reset();
    m_admin->reset();
    m_profile->reset();
}

// ---------------------------------------------------------------- computed values

std::optional<Workspace> AppState::currentWorkspace() const {
    if (!m_authStatus.isLoggedIn() || !m_authStatus.me || !m_authStatus.me->workspaceId) {
        return std::nullopt;
    }
    const Me& me = *m_authStatus.me;
    for (const Workspace& ws : me.workspaces) {
        if (ws.id == *me.workspaceId) {
            return ws;
        }
    }
    return std::nullopt;
}

bool AppState::isAdmin() const {
    if (!m_authStatus.isLoggedIn() || !m_authStatus.me) {
        return false;
    }
    if (m_authStatus.me->isAdmin) {
        return *m_authStatus.me->isAdmin;
    }
    const auto ws = currentWorkspace();
    return ws && (ws->role == QLatin1String("owner") || ws->role == QLatin1String("admin"));
}

// ---------------------------------------------------------------- sign-in lifecycle

QCoro::Task<void> AppState::bootstrap(CancelToken cancel) {
    if (m_didBootstrap) {
        co_return;
    }
    setDidBootstrap(true);
    restoreCache();
    const StartupResult result = co_await startupSignIn(cancel);
    if (result == StartupResult::NoStoredToken) {
        setAuthStatus(AuthStatus::loggedOut());
    }
}

QCoro::Task<AppState::StartupResult> AppState::startupSignIn(CancelToken cancel) {
    QPointer<AppState> self(this);
    std::optional<QString> stored;
    try {
        stored = co_await m_auth->tokenStore().read(AuthClient::refreshTokenAccount());
    } catch (const std::exception&) {
        // A keychain that cannot be read holds nothing we could use.
    }
    if (!self) {
        co_return StartupResult::Finished;
    }
    if (!stored) {
        co_return StartupResult::NoStoredToken;
    }

    std::optional<Me> me;
    std::exception_ptr failure;
    try {
        // The shared refresh is never cancelled for one waiter; the cancellation is
        // noticed once it has answered.
        const Tokens tokens = co_await m_auth->refresh();
        if (!self) {
            co_return StartupResult::Finished;
        }
        cancel.throwIfCancelled();
        m_api->setAccessToken(tokens.accessToken);
        me = co_await fetchStartupIdentity(cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return StartupResult::Finished;
    }

    if (failure) {
        bool rejected = false;
        QString description;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            if (isCancellation(e)) {
                // Nobody waits for the answer any more; the session is still good, and
                // the next root view to appear tries again.
                setDidBootstrap(false);
                co_return StartupResult::Finished;
            }
            rejected = isSessionExpired(e);
            description = describeError(e);
        }
        if (rejected) {
            co_await discardStoredSession();
            if (!self) {
                co_return StartupResult::Finished;
            }
            beginTranscript();
            writeMessages({});
            setConversationID(std::nullopt);
            clearCache();
            m_transcriptOwner.reset();
            setAuthStatus(AuthStatus::loggedOut());
        } else {
            // No network or a failing service says nothing about the session: keep the
            // token and the cached conversation, and let "Try again" retry.
            m_startupFailed = true;
            setAuthStatus(AuthStatus::error(description));
        }
        co_return StartupResult::Finished;
    }

    completeSignIn(*me);
    co_await loadConversations();
    co_return StartupResult::Finished;
}

QCoro::Task<Me> AppState::fetchStartupIdentity(CancelToken cancel) {
    const HTTPResponse response = co_await m_api->perform(QStringLiteral("GET"), QStringLiteral("/v1/me"),
                                                          std::nullopt, std::nullopt, cancel);
    if (response.status == 401) {
        // Refused even right after a successful refresh: the session is gone.
        throw AuthError::sessionExpired();
    }
    co_return sharedJSONDecoder().decode<Me>(response.body);
}

QCoro::Task<void> AppState::discardStoredSession() {
    TokenStore& store = m_auth->tokenStore();
    QPointer<AuthClient> auth(m_auth);
    std::optional<QString> stored;
    try {
        stored = co_await store.read(AuthClient::refreshTokenAccount());
    } catch (const std::exception&) {
    }
    if (stored && auth) {
        try {
            co_await auth->revoke(*stored);
        } catch (const std::exception&) {
            // The service may be unreachable; the token goes from this machine anyway.
        }
    }
    try {
        co_await store.remove(AuthClient::refreshTokenAccount());
    } catch (const std::exception&) {
    }
}

void AppState::adoptUser(const Me& me) {
    if (m_lastUserID && *m_lastUserID != me.userId) {
        beginAccount();
        setConversations(std::nullopt);
        resetStores();
        m_profile->clearSuperAdmin();
    }
    m_lastUserID = me.userId;

    const bool hasTranscript = !m_messages.isEmpty() || m_conversationID.has_value();
    if (hasTranscript && m_transcriptOwner != me.userId) {
        beginTranscript();
        writeMessages({});
        setConversationID(std::nullopt);
        setLastError(std::nullopt);
        clearCache();
    }
    m_transcriptOwner = me.userId;
}

void AppState::completeSignIn(const Me& me) {
    m_startupFailed = false;
    adoptUser(me);
    setAuthStatus(AuthStatus::loggedIn(me));
}

QCoro::Task<void> AppState::signIn() {
    QPointer<AppState> self(this);
    m_startupFailed = false;
    setAuthStatus(AuthStatus::authenticating());
    std::optional<Me> me;
    QString failure;
    try {
        const Tokens tokens = co_await m_auth->login();
        if (!self) {
            co_return;
        }
        m_api->setAccessToken(tokens.accessToken);
        me = co_await m_api->fetchMe();
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!self) {
        co_return;
    }
    if (!me) {
        setAuthStatus(AuthStatus::error(failure));
        co_return;
    }
    completeSignIn(*me);
    if (const auto warning = m_auth->takeKeychainWarning()) {
        setLastError(ChatErrorState{*warning});
    }
    co_await loadConversations();
}

QCoro::Task<void> AppState::retrySignIn() {
    if (m_startupFailed) {
        m_startupFailed = false;
        setAuthStatus(AuthStatus::bootstrapping());
        const StartupResult result = co_await startupSignIn(CancelToken());
        if (result == StartupResult::Finished) {
            co_return;
        }
    }
    co_await signIn();
}

QCoro::Task<void> AppState::signOut() {
    QPointer<AppState> self(this);
    if (m_streamTask) {
        m_streamTask->cancel();
    }
    co_await discardStoredSession();
    if (!self) {
        co_return;
    }
    m_api->setAccessToken(std::nullopt);
    setAuthStatus(AuthStatus::loggedOut());
    beginTranscript();
    beginAccount();
    writeMessages({});
    setConversationID(std::nullopt);
    setLastError(std::nullopt);
    clearCache();
    m_transcriptOwner.reset();
    resetStores();
    m_profile->clearSuperAdmin();
    setSelectedSection(Section::Chat);
    setDidBootstrap(false);
    m_startupFailed = false;
}

void AppState::setLoggedIn(const Me& me) {
    setAuthStatus(AuthStatus::loggedIn(me));
    beginAccount();
    resetStores();
    newConversation();
    startTask(this, [this] { return loadConversations(); });
}

QCoro::Task<std::optional<QString>> AppState::switchWorkspace(QString workspaceId) {
    QPointer<AppState> self(this);
    std::optional<Me> me;
    QString failure;
    try {
        me = co_await m_api->switchWorkspace(workspaceId);
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!me) {
        co_return failure;
    }
    if (!self) {
        co_return std::nullopt;
    }
    setLoggedIn(*me);
    co_await m_profile->load();
    co_return std::nullopt;
}

// ---------------------------------------------------------------- conversations

void AppState::newConversation() {
    if (m_streamTask) {
        m_streamTask->cancel();
    }
    beginTranscript();
    writeMessages({});
    setConversationID(std::nullopt);
    setLastError(std::nullopt);
    clearCache();
}

QCoro::Task<void> AppState::loadConversations() {
    QPointer<AppState> self(this);
    const quint64 account = m_accountGeneration;
    std::optional<QList<ConversationSummary>> list;
    try {
        list = co_await m_api->listConversations(kChatChannel, kConversationListLimit);
    } catch (const std::exception&) {
    }
    if (!self || account != m_accountGeneration) {
        co_return;
    }
    if (list) {
        setConversations(std::move(list));
    } else if (!m_conversations) {
        setConversations(QList<ConversationSummary>{});
    }
}

QCoro::Task<void> AppState::openConversation(QString id) {
    if (m_isStreaming) {
        co_return;
    }
    if (m_conversationID == id && !m_messages.isEmpty()) {
        co_return;
    }
    QPointer<AppState> self(this);
    const quint64 generation = beginTranscript();
    setIsLoadingConversation(true);
    std::optional<QList<StoredUIMessage>> stored;
    QString failure;
    try {
        stored = co_await m_api->fetchConversationMessages(id);
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!self || !isCurrentTranscript(generation)) {
        // A newer open, a new chat or a send took over the transcript meanwhile.
        co_return;
    }
    if (!stored) {
        // The previous transcript stays, so the next send cannot continue the requested
        // conversation without its history.
        setLastError(ChatErrorState{failure});
        setIsLoadingConversation(false);
        co_return;
    }
    QList<ChatMessage> converted;
    for (const StoredUIMessage& message : *stored) {
        if (auto chat = convertStoredMessage(message)) {
            converted.append(std::move(*chat));
        }
    }
    writeMessages(std::move(converted));
    setConversationID(id);
    if (m_authStatus.isLoggedIn() && m_authStatus.me) {
        m_transcriptOwner = m_authStatus.me->userId;
    }
    saveCache();
    setIsLoadingConversation(false);
}

std::optional<ChatMessage> AppState::convertStoredMessage(const StoredUIMessage& stored) {
    ChatMessage::Role role;
    if (stored.role == QLatin1String("user")) {
        role = ChatMessage::Role::User;
    } else if (stored.role == QLatin1String("assistant")) {
        role = ChatMessage::Role::Assistant;
    } else {
        return std::nullopt;
    }
    QList<MessagePart> parts;
    for (const StoredPart& part : stored.parts) {
        if (auto converted = convertStoredPart(part)) {
            parts.append(std::move(*converted));
        }
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return ChatMessage::make(role, std::move(parts));
}

std::optional<MessagePart> AppState::convertStoredPart(const StoredPart& stored) {
    if (stored.type == QLatin1String("text")) {
        if (!stored.text || stored.text->isEmpty()) {
            return std::nullopt;
        }
        return MessagePart::makeText(*stored.text);
    }
    if (stored.type == QLatin1String("dynamic-tool") || stored.type == QLatin1String("tool")) {
        ToolCall call;
        call.callID = stored.toolCallId.value_or(uuidText(QUuid::createUuid()));
        call.name = stored.toolName.value_or(QStringLiteral("tool"));
        call.inputJSON = stored.input ? stored.input->displayText() : QString();
        call.outputJSON = stored.output ? stored.output->displayText() : QString();
        call.state = ToolState::Completed;
        return MessagePart::makeTool(std::move(call));
    }
    return std::nullopt;
}

QCoro::Task<void> AppState::deleteConversation(QString id) {
    QPointer<AppState> self(this);
    const bool wasOpen = m_conversationID == id;
    if (m_conversations) {
        QList<ConversationSummary> list = *m_conversations;
        list.removeIf([&](const ConversationSummary& c) { return c.id == id; });
        setConversations(std::move(list));
    }
    if (wasOpen) {
        newConversation();
    }
    bool failed = false;
    try {
        co_await m_api->deleteConversation(id);
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed && self) {
        // Brings back the entry removed above.
        co_await loadConversations();
    }
}

QCoro::Task<void> AppState::renameConversation(QString id, QString title) {
    QPointer<AppState> self(this);
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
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
    if (failed && self) {
        // Brings back the service's title.
        co_await loadConversations();
    }
}

QCoro::Task<void> AppState::selectAdjacentConversation(int offset) {
    if (!m_conversations || m_conversations->isEmpty()) {
        co_return;
    }
    const QList<ConversationSummary>& list = *m_conversations;
    qsizetype current = -1;
    if (m_conversationID) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].id == *m_conversationID) {
                current = i;
                break;
            }
        }
    }
    const qsizetype target = current + offset;
    if (target < 0 || target >= list.size()) {
        co_return;
    }
    co_await openConversation(list[target].id);
}

QCoro::Task<void> AppState::handleURL(QUrl url) {
    if (!url.isValid() || url.host().isEmpty()) {
        co_return;
    }
    const QString host = url.host();
    if (host == QLatin1String("new")) {
        newConversation();
        const QUrlQuery query(url);
        const QString key = QStringLiteral("text");
        if (query.hasQueryItem(key)) {
            // The first item counts, also when it is empty.
            const QString text = query.queryItemValue(key, QUrl::FullyDecoded);
            if (!text.isEmpty()) {
                setInputDraft(text);
            }
        }
        requestInputFocus();
        co_return;
    }
    if (host == QLatin1String("chat")) {
        const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
        if (segments.isEmpty()) {
            co_return;
        }
        const QString id = segments.last();
        if (id == QLatin1String("chat")) {
            co_return;
        }
        co_await openConversation(id);
    }
}

// ---------------------------------------------------------------- sending and streaming

QCoro::Task<void> AppState::send() {
    const QString text = m_inputDraft.trimmed();
    if (text.isEmpty() || m_isStreaming) {
        co_return;
    }
    setInputDraft(QString());
    setLastError(std::nullopt);
    ChatMessage user = ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText(text)});
    ChatMessage placeholder = ChatMessage::placeholder();
    StreamOrigin origin{{user.id, placeholder.id}, text};
    appendMessage(std::move(user));
    appendMessage(std::move(placeholder));
    co_await startStream(static_cast<int>(m_messages.size() - 1), std::move(origin));
}

QCoro::Task<void> AppState::continueGenerating() {
    if (m_isStreaming) {
        co_return;
    }
    if (m_messages.isEmpty() || !m_messages.last().isAssistant()) {
        co_return;
    }
    setLastError(std::nullopt);
    //: Continue prompt
    ChatMessage user = ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText(tr("Continue"))});
    ChatMessage placeholder = ChatMessage::placeholder();
    StreamOrigin origin{{user.id, placeholder.id}, std::nullopt};
    appendMessage(std::move(user));
    appendMessage(std::move(placeholder));
    co_await startStream(static_cast<int>(m_messages.size() - 1), std::move(origin));
}

QCoro::Task<void> AppState::regenerate() {
    if (m_isStreaming || m_messages.isEmpty()) {
        co_return;
    }
    int lastUser = -1;
    for (int i = static_cast<int>(m_messages.size()) - 1; i >= 0; --i) {
        if (m_messages[i].isUser()) {
            lastUser = i;
            break;
        }
    }
    if (lastUser < 0) {
        co_return;
    }
    removeMessagesAfter(lastUser);
    ChatMessage placeholder = ChatMessage::placeholder();
    StreamOrigin origin{{placeholder.id}, std::nullopt};
    appendMessage(std::move(placeholder));
    setLastError(std::nullopt);
    co_await startStream(static_cast<int>(m_messages.size() - 1), std::move(origin));
}

QCoro::Task<void> AppState::editMessage(QUuid id, QString text) {
    if (m_isStreaming) {
        co_return;
    }
    int index = -1;
    for (int i = 0; i < m_messages.size(); ++i) {
        if (m_messages[i].id == id) {
            index = i;
            break;
        }
    }
    if (index < 0 || m_messages[index].isAssistant()) {
        co_return;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    ChatMessage message = m_messages[index];
    const QList<ChatMessage> tail = m_messages.mid(index + 1);
    std::vector<ChatBranch> branches = message.branches.value_or(std::vector<ChatBranch>{});
    if (!branches.empty()) {
        if (message.activeBranchIndex >= 0 && message.activeBranchIndex < static_cast<int>(branches.size())) {
            branches[message.activeBranchIndex].tail = tail;
            branches[message.activeBranchIndex].userParts = message.parts;
        }
    } else {
        branches.push_back(ChatBranch::make(message.parts, tail));
    }
    const MessagePart part = MessagePart::makeText(trimmed);
    ChatMessage placeholder = ChatMessage::placeholder();
    branches.push_back(ChatBranch::make({part}, {placeholder}));
    message.activeBranchIndex = static_cast<int>(branches.size()) - 1;
    message.branches = std::move(branches);
    message.parts = {part};

    StreamOrigin origin{{placeholder.id}, std::nullopt};
    writeMessage(index, std::move(message));
    removeMessagesAfter(index);
    appendMessage(std::move(placeholder));
    setLastError(std::nullopt);
    co_await startStream(static_cast<int>(m_messages.size() - 1), std::move(origin));
}

void AppState::selectBranch(QUuid id, int index) {
    if (m_isStreaming) {
        return;
    }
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

    beginTranscript();
    writeMessage(position, std::move(message));
    removeMessagesAfter(position);
    for (const ChatMessage& m : chosen.tail) {
        appendMessage(m);
    }
    setLastError(std::nullopt);
    saveCache();
}

QCoro::Task<void> AppState::startStream(int savedIndex, StreamOrigin origin) {
    QPointer<AppState> self(this);
    setIsStreaming(true);
    setPromptSuggestion(std::nullopt);
    setAgentProgress(std::nullopt);
    const quint64 generation = beginTranscript();
    const CancelToken token;
    setStreamTask(token);
    co_await runStream(savedIndex, token, generation, std::move(origin));
    if (!self) {
        co_return;
    }
    setStreamTask(std::nullopt);
    setIsStreaming(false);
}

QCoro::Task<void> AppState::runStream(int savedIndex, CancelToken token, quint64 generation,
                                      StreamOrigin origin) {
    QPointer<AppState> self(this);
    const QList<ChatMessage> history = m_messages.mid(0, m_messages.size() - 1);
    auto onConversationID = [self, generation](QString id) {
        if (self) {
            self->adoptConversationID(id, generation);
        }
    };
    auto events = m_chat->stream(history, m_conversationID, onConversationID, token);

    std::exception_ptr failure;
    try {
        auto it = co_await events.begin();
        while (true) {
            if (!self || !isCurrentTranscript(generation)) {
                // A new chat or a sign-out took the transcript over: nothing here is ours.
                co_return;
            }
            const bool ended = it == events.end();
            if (ended || token.isCancelled()) {
                if (token.isCancelled()) {
                    appendStatusNote(QStringLiteral("stopped"), savedIndex);
                    saveCache();
                }
                co_return;
            }
            const ChatStreamEvent event = *it;
            if (savedIndex < m_messages.size()) {
                applyStreamEvent(event, savedIndex);
                if (event.kind() == ChatStreamEvent::Kind::Error) {
                    handleStreamError(event.text());
                    co_return;
                }
                if (event.kind() == ChatStreamEvent::Kind::Finish) {
                    startTask(this, [this] { return loadConversations(); });
                    saveCache();
                    co_return;
                }
            }
            co_await ++it;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrentTranscript(generation)) {
        // The session may still have expired, but the transcript is someone else's now.
        if (self && failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                if (isSessionExpired(e)) {
                    handleSessionExpired(generation, origin);
                }
            }
        }
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        if (isCancellation(e)) {
            appendStatusNote(QStringLiteral("stopped"), savedIndex);
        } else if (isSessionExpired(e)) {
            handleSessionExpired(generation, origin);
        } else {
            handleStreamError(describeError(e));
        }
    }
}

void AppState::applyStreamEvent(const ChatStreamEvent& event, int savedIndex) {
    using Kind = ChatStreamEvent::Kind;
    // Changed in place: a long answer arrives in thousands of deltas, and copying its text
    // for each of them would cost time growing with the square of its length.
    switch (event.kind()) {
    case Kind::TextDelta: {
        QList<MessagePart>& parts = m_messages[savedIndex].parts;
        if (!parts.isEmpty() && parts.last().isText()) {
            parts.last().text += event.text();
        } else {
            parts.append(MessagePart::makeText(event.text()));
        }
        messageWritten(savedIndex);
        break;
    }
    case Kind::ToolStart: {
        ToolCall call;
        call.callID = event.id();
        call.name = event.name();
        call.state = ToolState::Running;
        m_messages[savedIndex].parts.append(MessagePart::makeTool(std::move(call)));
        messageWritten(savedIndex);
        break;
    }
    case Kind::ToolInput:
    case Kind::ToolOutput:
    case Kind::ToolError: {
        const ToolUpdate what = event.kind() == Kind::ToolInput    ? ToolUpdate::Input
                                : event.kind() == Kind::ToolOutput ? ToolUpdate::Output
                                                                   : ToolUpdate::Error;
        if (updateToolCall(m_messages, savedIndex, event.id(), what, event.text())) {
            messageWritten(savedIndex);
        }
        break;
    }
    case Kind::AgentProgress:
        setAgentProgress(event.text());
        break;
    case Kind::PromptSuggestion:
        setPromptSuggestion(event.text());
        break;
    case Kind::Error:
    case Kind::Finish:
        setAgentProgress(std::nullopt);
        break;
    }
}

void AppState::handleStreamError(const QString& message) {
    setLastError(ChatErrorState{message});
    if (!m_messages.isEmpty() && m_messages.last().isAssistant() && m_messages.last().parts.isEmpty()) {
        removeMessage(static_cast<int>(m_messages.size() - 1));
    }
}

void AppState::handleSessionExpired(quint64 generation, const StreamOrigin& origin) {
    if (isCurrentTranscript(generation)) {
        // Take back exactly what this answer added: after a regenerate or an edit the
        // question and its branches stay.
        for (const QUuid& id : origin.appended) {
            for (int i = static_cast<int>(m_messages.size()) - 1; i >= 0; --i) {
                if (m_messages[i].id == id) {
                    removeMessage(i);
                    break;
                }
            }
        }
        if (origin.sentText && m_inputDraft.isEmpty()) {
            setInputDraft(*origin.sentText);
        }
    }
    m_api->setAccessToken(std::nullopt);
    setAuthStatus(AuthStatus::loggedOut());
    setDidBootstrap(false);
}

void AppState::appendStatusNote(const QString& word, int savedIndex) {
    if (savedIndex < 0 || savedIndex >= m_messages.size()) {
        return;
    }
    ChatMessage message = m_messages[savedIndex];
    const QString note = QStringLiteral("\n\n_") + word + QStringLiteral("_");
    if (!message.parts.isEmpty() && message.parts.last().isText()) {
        message.parts.last().text += note;
    } else {
        message.parts.append(MessagePart::makeText(note.trimmed()));
    }
    writeMessage(savedIndex, std::move(message));
}

void AppState::adoptConversationID(const QString& id, quint64 generation) {
    // After "New Chat" the old answer's id must not attach the new chat to it.
    if (isCurrentTranscript(generation)) {
        setConversationID(id);
    }
}

quint64 AppState::beginTranscript() {
    ++m_transcriptGeneration;
    // Whatever was being opened is no longer what the transcript shows.
    setIsLoadingConversation(false);
    return m_transcriptGeneration;
}

// ---------------------------------------------------------------- cache

void AppState::saveCache() {
    ConversationCache::save(m_conversationID, m_messages, m_transcriptOwner);
}

void AppState::clearCache() {
    ConversationCache::clear();
}

void AppState::restoreCache() {
    auto cached = ConversationCache::load();
    if (!cached || !m_messages.isEmpty()) {
        return;
    }
    writeMessages(cached->messages);
    setConversationID(cached->conversationID);
    m_transcriptOwner = cached->ownerUserID;
}

// ---------------------------------------------------------------- transcript writes

void AppState::writeMessages(QList<ChatMessage> messages) {
    m_messages = std::move(messages);
    emit transcriptReset();
    emit messagesChanged();
}

void AppState::appendMessage(ChatMessage message) {
    m_messages.append(std::move(message));
    emit messageAppended(static_cast<int>(m_messages.size() - 1));
    emit messagesChanged();
}

void AppState::writeMessage(int index, ChatMessage message) {
    m_messages[index] = std::move(message);
    messageWritten(index);
}

void AppState::messageWritten(int index) {
    emit messageChanged(index, m_messages[index].id);
    emit messagesChanged();
}

void AppState::removeMessage(int index) {
    const QUuid id = m_messages[index].id;
    m_messages.removeAt(index);
    emit messageRemoved(index, id);
    emit messagesChanged();
}

void AppState::removeMessagesAfter(int index) {
    if (index + 1 >= m_messages.size()) {
        return;
    }
    for (int i = static_cast<int>(m_messages.size()) - 1; i > index; --i) {
        const QUuid id = m_messages[i].id;
        m_messages.removeAt(i);
        emit messageRemoved(i, id);
    }
    emit messagesChanged();
}

// ---------------------------------------------------------------- setters

void AppState::setAuthStatus(AuthStatus value) {
    m_authStatus = std::move(value);
    emit authStatusChanged();
}

void AppState::setConversationID(std::optional<QString> value) {
    if (m_conversationID == value) {
        return;
    }
    m_conversationID = std::move(value);
    emit conversationIDChanged();
}

void AppState::setInputDraft(const QString& value) {
    if (m_inputDraft == value) {
        return;
    }
    m_inputDraft = value;
    emit inputDraftChanged();
}

void AppState::setIsStreaming(bool value) {
    if (m_isStreaming == value) {
        return;
    }
    m_isStreaming = value;
    emit isStreamingChanged();
}

void AppState::setAgentProgress(std::optional<QString> value) {
    if (m_agentProgress == value) {
        return;
    }
    m_agentProgress = std::move(value);
    emit agentProgressChanged();
}

void AppState::setPromptSuggestion(std::optional<QString> value) {
    if (m_promptSuggestion == value) {
        return;
    }
    m_promptSuggestion = std::move(value);
    emit promptSuggestionChanged();
}

void AppState::setLastError(std::optional<ChatErrorState> value) {
    if (m_lastError == value) {
        return;
    }
    m_lastError = std::move(value);
    emit lastErrorChanged();
}

void AppState::setConversations(std::optional<QList<ConversationSummary>> value) {
    m_conversations = std::move(value);
    emit conversationsChanged();
}

void AppState::setIsLoadingConversation(bool value) {
    if (m_isLoadingConversation == value) {
        return;
    }
    m_isLoadingConversation = value;
    emit isLoadingConversationChanged();
}

void AppState::setFocusInputRequest(qint64 value) {
    if (m_focusInputRequest == value) {
        return;
    }
    m_focusInputRequest = value;
    emit focusInputRequestChanged();
}

void AppState::setFocusHistorySearchRequest(qint64 value) {
    if (m_focusHistorySearchRequest == value) {
        return;
    }
    m_focusHistorySearchRequest = value;
    emit focusHistorySearchRequestChanged();
}

void AppState::setSelectedSection(Section value) {
    if (m_selectedSection == value) {
        return;
    }
    m_selectedSection = value;
    emit selectedSectionChanged();
}

void AppState::setDidBootstrap(bool value) {
    if (m_didBootstrap == value) {
        return;
    }
    m_didBootstrap = value;
    emit didBootstrapChanged();
}

void AppState::setStreamTask(std::optional<CancelToken> value) {
    if (m_streamTask == value) {
        return;
    }
    m_streamTask = std::move(value);
    emit streamTaskChanged();
}

} // namespace quelm
