#pragma once

#include "chat/ChatServices.h"

#include <QWidget>

class QLabel;

namespace quelm {

class AutoGrowTextEdit;
class ChatSession;
class SessionStatus;
class MessageList;
class SymbolButton;
class TextButton;

// The quick-ask panel's card: the open conversation's transcript (built lazily, assistant
// answers drawn as in the chat screen) above a composer. Each time it appears, the field takes
// the main composer's text, unless it still holds unsent text of its own; typing here never
// touches the main composer's draft. Signed out, it says so and keeps what is typed.
class QuickAskView : public QWidget {
    Q_OBJECT
public:
    // chat: the open conversation; session: whether the user is signed in. Both outlive the view.
    QuickAskView(ChatSession& chat, const SessionStatus& session, ChatServices services,
                 QWidget* parent = nullptr);

    QString draft() const;
    void setDraft(const QString& text);
    // Sends the trimmed draft unless it is blank or an answer is streaming.
    void submit();

    MessageList* transcript() const { return m_transcript; }
    AutoGrowTextEdit* field() const { return m_field; }
    SymbolButton* newChatButton() const { return m_newChat; }
    TextButton* openButton() const { return m_open; }
    SymbolButton* stopButton() const { return m_stop; }
    SymbolButton* sendButton() const { return m_send; }
    QLabel* signInNote() const { return m_signInNote; }

    QSize sizeHint() const override;

signals:
    // Escape, or the conversation moves on to the main window: the panel is to go.
    void dismissRequested();
    // The Open button: the conversation is to be shown in the main window (then dismissed).
    void openInMainWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeRow(int index, QWidget* parent);
    bool updateRow(int index, QWidget* row);
    void updateButtons();
    void updateTranscriptHeight();
    void onTranscriptReset();

    ChatSession& m_chat;
    const SessionStatus& m_session;
    ChatServices m_services;
    MessageList* m_transcript;
    QWidget* m_divider;
    AutoGrowTextEdit* m_field;
    SymbolButton* m_newChat;
    TextButton* m_open;
    SymbolButton* m_stop;
    SymbolButton* m_send;
    QLabel* m_signInNote;
};

} // namespace quelm
