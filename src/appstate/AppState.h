#pragma once

#include "appstate/AnswerStream.h"
#include "appstate/ConversationList.h"
#include "appstate/SessionController.h"
#include "appstate/Transcript.h"
#include "conversation/ChatMessage.h"
#include "core/CancelToken.h"
#include "service/records/ConversationSummary.h"
#include "service/records/Me.h"
#include "session/ChatSession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quelm {

class APIClient;
class AdminStore;
class AuthClient;
class CacheQueue;
class ChatStream;
class MarketplaceStore;
class ProfileStore;
class QuelmSettingsStore;
class SessionWorkflows;
class TokenStore;
class WorkspaceStore;

// The application's one state: it owns the service clients, the five screen stores and the
// parts that do the work (the session, the conversation list, the transcript, the answer
// stream, the workspace workflows), and holds the screen's own fields (the draft, the selected
// section, the focus requests). Lives on the GUI thread.
//
// The parts know nothing of each other beyond what they are handed (the stream writes into
// the transcript); this class makes each part answer the others' news (wireParts). Who is
// signed in is the session's (session(), whose status is what the screens are handed); the
// open conversation is presented to the chat screens as a ChatSession, whose fields notify
// only when their value changes, except messages and conversations, which notify on every
// write. Besides messagesChanged, the transcript is a list model whose signals say what
// happened to single messages (rows inserted, changed, removed) or that it was replaced as a
// whole, so a view redraws one row per streamed delta.
class AppState : public ChatSession {
    Q_OBJECT
public:
    // The main window's sections; the raw value of each is its name as written here in
    // lower camel case ("chat", "quelmSettings", …).
    enum class Section { Chat, QuelmSettings, Integrations, Marketplace, Profile, Workspace, Admin };
    static QString rawValue(Section section);
    static std::optional<Section> sectionFromRawValue(const QString& value);

public:
    // The application's state, with the refresh token in the system keychain. The copy of the
    // open conversation on disk is read and written through cache; states over the same data
    // folder share one queue, so their writes land in the order they were made.
    explicit AppState(std::shared_ptr<CacheQueue> cache, QObject* parent = nullptr);
    // A state over the given token store (tests: two states over the same store and queue see
    // the same stored session, and the conversation cache of the same data folder).
    AppState(std::shared_ptr<TokenStore> tokenStore, std::shared_ptr<CacheQueue> cache,
             QObject* parent = nullptr);
    ~AppState() override;

    // --- owned objects, created once and never replaced
    AuthClient* auth() const { return m_auth; }
    APIClient* api() const { return m_api; }
    ChatStream* chat() const { return m_chat; }
    QuelmSettingsStore* quelmSettings() const { return m_quelmSettings; }
    MarketplaceStore* marketplace() const { return m_marketplace; }
    WorkspaceStore* workspace() const { return m_workspace; }
    AdminStore* admin() const { return m_admin; }
    ProfileStore* profile() const { return m_profile; }
    // Who is signed in and the steps that change it; screens are handed its status.
    SessionController* session() const { return m_session; }
    // The open conversation's messages as a list model, for the views that show them.
    Transcript* transcript() const override { return m_transcript; }
    // The answer coming in.
    AnswerStream* answerStream() const { return m_stream; }
    // The signed-in user's conversations.
    ConversationList* conversationList() const { return m_list; }
    // Switching or deleting a workspace and signing out, as the profile and workspace screens
    // start them.
    SessionWorkflows* workflows() const { return m_workflows; }

    // --- fields
    std::optional<QString> conversationID() const override { return m_transcript->conversationID(); }
    const QList<ChatMessage>& messages() const override { return m_transcript->messages(); }
    QString inputDraft() const override { return m_inputDraft; }
    void setInputDraft(const QString& value) override;
    bool isStreaming() const override { return m_stream->isStreaming(); }
    std::optional<QString> agentProgress() const override { return m_stream->agentProgress(); }
    std::optional<QString> promptSuggestion() const override { return m_stream->promptSuggestion(); }
    // The chat screen writes these two: the suggestion chip clears the suggestion, the error
    // banner's dismiss button the error.
    void setPromptSuggestion(std::optional<QString> value) override {
        m_stream->setPromptSuggestion(std::move(value));
    }
    std::optional<ChatErrorState> lastError() const override { return m_transcript->lastError(); }
    void setLastError(std::optional<ChatErrorState> value) override {
        m_transcript->setLastError(std::move(value));
    }
    const std::optional<QList<ConversationSummary>>& conversations() const override {
        return m_list->conversations();
    }
    // Announced by the transcript.
    bool isLoadingConversation() const { return m_transcript->isLoadingConversation(); }
    qint64 focusInputRequest() const { return m_focusInputRequest; }
    void setFocusInputRequest(qint64 value);
    qint64 focusHistorySearchRequest() const { return m_focusHistorySearchRequest; }
    void setFocusHistorySearchRequest(qint64 value);
    // Ask the composer / the sidebar's search field for the keyboard focus.
    void requestInputFocus() { setFocusInputRequest(m_focusInputRequest + 1); }
    void requestHistorySearchFocus() override { setFocusHistorySearchRequest(m_focusHistorySearchRequest + 1); }
    Section selectedSection() const { return m_selectedSection; }
    void setSelectedSection(Section value);
    // The running answer's cancellation handle; cancelling it stops the answer. Announced by
    // the answer stream.
    std::optional<CancelToken> streamTask() const { return m_stream->streamTask(); }

    // --- conversations
    void newConversation() override;
    QCoro::Task<void> openConversation(QString id);
    void openConversationInChat(const QString& id) override;
    QCoro::Task<void> selectAdjacentConversation(int offset);
    // "quelm://new?text=…" and "quelm://chat/<id>", each shown in the chat section. A new
    // chat's text goes after the draft, and an answer still coming ends before the new chat
    // starts.
    QCoro::Task<void> handleURL(QUrl url);

    // --- sending: the composer's draft, which empties; returns when the answer has ended. The
    // answer's other operations are the answer stream's (answerStream()), the conversations'
    // the conversation list's (conversationList()).
    QCoro::Task<void> send();
    void selectBranch(QUuid id, int index) override;

    // --- the chat screens' operations, started in the background
    void startSend() override;
    void startSend(const QString& text) override;
    // The error banner's Retry: a conversation that could not be opened is fetched again,
    // anything else asks for the last answer again.
    void startRetry() override;
    void startRegenerate() override;
    void startContinueGenerating() override;
    void startEditMessage(QUuid id, const QString& text) override;
    void stopAnswer() override;
    void startLoadConversations() override;

signals:
    void focusHistorySearchRequestChanged();
    void selectedSectionChanged();

private:
    QCoro::Task<void> retry();
    void construct(std::shared_ptr<CacheQueue> cache);
    void forwardSignals();
    void wireParts();

    QString m_inputDraft;
    qint64 m_focusInputRequest = 0;
    qint64 m_focusHistorySearchRequest = 0;
    Section m_selectedSection = Section::Chat;

    AuthClient* m_auth = nullptr;
    APIClient* m_api = nullptr;
    ChatStream* m_chat = nullptr;
    QuelmSettingsStore* m_quelmSettings = nullptr;
    MarketplaceStore* m_marketplace = nullptr;
    WorkspaceStore* m_workspace = nullptr;
    AdminStore* m_admin = nullptr;
    ProfileStore* m_profile = nullptr;

    SessionController* m_session = nullptr;
    ConversationList* m_list = nullptr;
    Transcript* m_transcript = nullptr;
    AnswerStream* m_stream = nullptr;
    SessionWorkflows* m_workflows = nullptr;
};

} // namespace quelm
