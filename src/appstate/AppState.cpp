#include "appstate/AppState.h"

#include "stores/admin/AdminStore.h"
#include "appstate/MemoryTrimmer.h"
#include "appstate/SessionWorkflows.h"
#include "stores/agentsettings/MarketplaceStore.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "conversation/ChatStream.h"
#include "service/APIClient.h"
#include "core/Tasks.h"
#include "core/errors/Error.h"
#include "service/auth/AuthClient.h"
#include "service/auth/TokenStore.h"
#include "stores/workspace/ProfileStore.h"
#include "stores/workspace/WorkspaceStore.h"

#include <QPointer>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

namespace quelm {

namespace {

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

AppState::AppState(std::shared_ptr<CacheQueue> cache, QObject* parent)
    : ChatSession(parent) {
    m_auth = new AuthClient(this);
    construct(std::move(cache));
}

AppState::AppState(std::shared_ptr<TokenStore> tokenStore, std::shared_ptr<CacheQueue> cache, QObject* parent)
    : ChatSession(parent) {
    m_auth = new AuthClient(std::move(tokenStore), this);
    construct(std::move(cache));
}

AppState::~AppState() {
    // A stream still running must not write into a state that is going away.
    m_transcript->abandon();
    m_stream->stop();
    // Each part goes before what it uses (the clients last): a coroutine that something's
    // end wakes up then finds its part gone.
    delete m_workflows;
    delete m_stream;
    delete m_transcript;
    delete m_session;
    delete m_list;
}

namespace {

// The administration console's lists and a replaced transcript can be tens of megabytes; once
// nothing shows them, they are dropped and the memory handed back to the system.
void releaseWhatIsNoLongerShown(AppState* state, MemoryTrimmer* trimmer) {
    QObject::connect(state, &AppState::selectedSectionChanged, trimmer, [state, trimmer] {
        if (state->selectedSection() != AppState::Section::Admin && state->admin()->releaseLongLists()) {
            trimmer->request();
        }
    });
    QObject::connect(state->transcript(), &QAbstractItemModel::modelReset, trimmer, &MemoryTrimmer::request);
}

} // namespace

void AppState::construct(std::shared_ptr<CacheQueue> cache) {
    // The order matters to nobody at run time, but it is the documented one: the sign-in
    // client, the REST client over it, the chat client over that, then the stores.
    m_api = new APIClient(m_auth, this);
    m_chat = new ChatStream(m_api, this);
    m_quelmSettings = new QuelmSettingsStore(m_api, this);
    m_marketplace = new MarketplaceStore(m_api, this);
    m_workspace = new WorkspaceStore(m_api, this);
    m_admin = new AdminStore(m_api, this);
    m_profile = new ProfileStore(m_api, this);

    m_list = new ConversationList(m_api, this);
    m_session = new SessionController(
        m_auth, m_api, [list = m_list] { return list->load(); }, this);
    m_transcript = new Transcript(
        m_api, [session = m_session] { return session->signedInUserID(); }, std::move(cache), this);
    m_stream = new AnswerStream(m_chat, m_transcript, this);
    m_workflows = new SessionWorkflows({*m_session, *m_api, *m_list, *m_transcript, *m_stream,
                                        *m_quelmSettings, *m_marketplace, *m_workspace, *m_admin, *m_profile},
                                       this);
    forwardSignals();
    wireParts();
    releaseWhatIsNoLongerShown(this, new MemoryTrimmer(this));
}

// The chat session's news is its parts'.
void AppState::forwardSignals() {
    connect(m_list, &ConversationList::conversationsChanged, this, &AppState::conversationsChanged);
    connect(m_transcript, &Transcript::messagesChanged, this, &AppState::messagesChanged);
    connect(m_transcript, &Transcript::conversationIDChanged, this, &AppState::conversationIDChanged);
    connect(m_transcript, &Transcript::lastErrorChanged, this, &AppState::lastErrorChanged);
    connect(m_stream, &AnswerStream::isStreamingChanged, this, &AppState::isStreamingChanged);
    connect(m_stream, &AnswerStream::agentProgressChanged, this, &AppState::agentProgressChanged);
    connect(m_stream, &AnswerStream::promptSuggestionChanged, this, &AppState::promptSuggestionChanged);
}

// What each part's news means for the others. Every reaction runs inside the emitting
// call, so the order of the signals the views see is the order written here.
void AppState::wireParts() {
    connect(m_session, &SessionController::startupBegan, this, [this] { m_transcript->restoreCache(); });
    connect(m_session, &SessionController::storedSessionRefused, this, [this] {
        m_transcript->clear();
        m_stream->clearSuggestionAndProgress();
        m_transcript->forgetOwner();
    });
    // The transcript, the list and the stores belong to whoever signed in last; another
    // user starts from scratch.
    connect(m_session, &SessionController::userReplaced, m_workflows, [workflows = m_workflows] {
        workflows->leaveIdentity(SessionWorkflows::IdentityChange::AnotherUser);
    });
    connect(m_session, &SessionController::userAdopted, m_transcript, &Transcript::adoptUser);
    connect(m_session, &SessionController::signOutBegan, m_stream, &AnswerStream::stop);
    connect(m_session, &SessionController::keychainWarning, this,
            [this](const QString& text) {
                // The user is signed in: only the next start will ask again.
                m_transcript->setLastError(ChatErrorState{text, ChatErrorState::Kind::Note});
            });
    connect(m_session, &SessionController::signedOut, this, [this] {
        m_workflows->leaveIdentity(SessionWorkflows::IdentityChange::SignedOut);
        setSelectedSection(Section::Chat);
    });
    connect(m_workflows, &SessionWorkflows::deletedWorkspaceLeft, this,
            [this] { setSelectedSection(Section::Profile); });

    connect(m_list, &ConversationList::conversationDeleted, this, [this](const QString& id) {
        if (m_transcript->conversationID() == id) {
            newConversation();
        }
    });

    connect(m_stream, &AnswerStream::answerFinished, this, &AppState::startLoadConversations);
    connect(m_stream, &AnswerStream::sessionExpired, this, [this](const std::optional<QString>& unsentText) {
        if (unsentText && m_inputDraft.isEmpty()) {
            setInputDraft(*unsentText);
        }
        m_session->expire();
    });
}

// ---------------------------------------------------------------- the chat session's operations

void AppState::startSend() {
    startTask(this, [this] { return send(); });
}

void AppState::startSend(const QString& text) {
    startTask(this, [stream = m_stream, text] { return stream->send(text); });
}

void AppState::startRetry() {
    startTask(this, [this] { return retry(); });
}

void AppState::startRegenerate() {
    startTask(this, [stream = m_stream] { return stream->regenerate(); });
}

void AppState::startContinueGenerating() {
    startTask(this, [stream = m_stream] { return stream->continueGenerating(); });
}

void AppState::startEditMessage(QUuid id, const QString& text) {
    startTask(this, [stream = m_stream, id, text] { return stream->editMessage(id, text); });
}

void AppState::stopAnswer() {
    if (const auto task = streamTask()) {
        task->cancel();
    }
}

void AppState::startLoadConversations() {
    startTask(this, [list = m_list] { return list->load(); });
}

// ---------------------------------------------------------------- conversations

void AppState::newConversation() {
    m_stream->stop();
    m_transcript->clear();
    m_transcript->setLastError(std::nullopt);
}

// Nothing replaces the transcript while an answer streams into it.
QCoro::Task<void> AppState::openConversation(QString id) {
    if (m_stream->isStreaming()) {
        co_return;
    }
    co_await m_transcript->open(std::move(id));
}

void AppState::openConversationInChat(const QString& id) {
    startTask(this, [this, id] { return openConversation(id); });
    // Chosen outside the main window: behind another section it would change nothing in view.
    setSelectedSection(Section::Chat);
    requestInputFocus();
}

QCoro::Task<void> AppState::selectAdjacentConversation(int offset) {
    if (const auto id = m_list->adjacentID(m_transcript->conversationID(), offset)) {
        co_await openConversation(*id);
    }
}

QCoro::Task<void> AppState::handleURL(QUrl url) {
    if (!url.isValid() || url.host().isEmpty()) {
        co_return;
    }
    const QString host = url.host();
    if (host == QLatin1String("new")) {
        // Any program may send this link, so it costs the user nothing: an answer still coming
        // is not stopped (the new chat starts once it has ended), and text being typed stays
        // with the link's text after it.
        QPointer<AppState> self(this);
        const bool answering = m_stream->isStreaming();
        if (!answering) {
            newConversation();
        }
        // The new chat and its text are what the link is for: shown, not left behind another section.
        setSelectedSection(Section::Chat);
        const QUrlQuery query(url);
        const QString key = QStringLiteral("text");
        if (query.hasQueryItem(key)) {
            // The first item counts, also when it is empty.
            const QString text = query.queryItemValue(key, QUrl::FullyDecoded);
            if (!text.isEmpty()) {
                setInputDraft(
                    m_inputDraft.trimmed().isEmpty() ? text : m_inputDraft + QStringLiteral("\n\n") + text);
            }
        }
        requestInputFocus();
        if (answering) {
            while (self && m_stream->isStreaming()) {
                co_await qCoro(m_stream, &AnswerStream::isStreamingChanged);
            }
            if (self) {
                newConversation();
                requestInputFocus();
            }
        }
        co_return;
    }
    if (host == QLatin1String("chat")) {
        // Split before decoding: an id holding "/" comes escaped as "%2F" and stays one segment.
        const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
        if (segments.isEmpty()) {
            co_return;
        }
        const QString id = QUrl::fromPercentEncoding(segments.last().toUtf8());
        if (id == QLatin1String("chat")) {
            co_return;
        }
        setSelectedSection(Section::Chat);
        co_await openConversation(id);
    }
}

// ---------------------------------------------------------------- sending and streaming

QCoro::Task<void> AppState::send() {
    const QString text = m_inputDraft.trimmed();
    if (text.isEmpty() || m_stream->isStreaming()) {
        co_return;
    }
    setInputDraft(QString());
    co_await m_stream->send(text);
}

QCoro::Task<void> AppState::retry() {
    const std::optional<QString> id = m_transcript->conversationID();
    if (m_transcript->messages().isEmpty() && id) {
        co_await openConversation(*id);
        co_return;
    }
    co_await m_stream->regenerate();
}

void AppState::selectBranch(QUuid id, int index) {
    if (!m_stream->isStreaming()) {
        m_transcript->selectBranch(id, index);
    }
}

// ---------------------------------------------------------------- screen fields

void AppState::setInputDraft(const QString& value) {
    if (m_inputDraft == value) {
        return;
    }
    m_inputDraft = value;
    emit inputDraftChanged();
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

} // namespace quelm
