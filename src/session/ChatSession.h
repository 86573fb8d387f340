#pragma once

#include "conversation/ChatMessage.h"
#include "session/ConversationOpener.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QAbstractListModel;

namespace quelm {

// The open conversation as the chat screens see it: its messages, the answer coming in, the
// composer's draft, and the operations on them. Each `start…` runs in the background on the
// next turn of the event loop and to its end without the screen that asked; the operations
// refuse what does not apply (an empty draft, a second answer while one is coming).
// Each field has its signal, sent after every change of it.
class ChatSession : public ConversationOpener {
    Q_OBJECT
public:
    // --- the open conversation
    // The messages as a list model, one row each, whose signals say what happened to single
    // messages; the rows are read through messages().
    virtual const QAbstractListModel* transcript() const = 0;
    virtual const QList<ChatMessage>& messages() const = 0;
    virtual std::optional<QString> conversationID() const = 0;
    virtual std::optional<ChatErrorState> lastError() const = 0;
    virtual void setLastError(std::optional<ChatErrorState> value) = 0;

    // --- the answer coming in
    virtual bool isStreaming() const = 0;
    virtual std::optional<QString> agentProgress() const = 0;
    virtual std::optional<QString> promptSuggestion() const = 0;
    virtual void setPromptSuggestion(std::optional<QString> value) = 0;

    // --- the composer
    virtual QString inputDraft() const = 0;
    virtual void setInputDraft(const QString& value) = 0;

    // --- operations
    // Sends the draft.
    virtual void startSend() = 0;
    // Sends the given text and leaves the draft alone.
    virtual void startSend(const QString& text) = 0;
    virtual void startRetry() = 0;
    virtual void startRegenerate() = 0;
    virtual void startContinueGenerating() = 0;
    virtual void startEditMessage(QUuid id, const QString& text) = 0;
    virtual void selectBranch(QUuid id, int index) = 0;
    // Ends the answer coming in, if any.
    virtual void stopAnswer() = 0;
    virtual void newConversation() = 0;
    virtual void startLoadConversations() = 0;
    // Asks the sidebar's search field for the keyboard.
    virtual void requestHistorySearchFocus() = 0;

signals:
    // After every write of the messages; the transcript's own signals say which rows changed.
    void messagesChanged();
    void conversationIDChanged();
    void lastErrorChanged();
    void isStreamingChanged();
    void agentProgressChanged();
    void promptSuggestionChanged();
    void inputDraftChanged();
    // A request that the composer take the keyboard.
    void focusInputRequestChanged();

protected:
    explicit ChatSession(QObject* parent = nullptr)
        : ConversationOpener(parent) {}
};

} // namespace quelm
