/*
 * Shows the state's messages as read-only plain text above a one-line draft bound both ways to the
 * state's input draft. Typing writes through to the state. A change in the state is copied back
 * only when it differs from the field. A focus request puts the keyboard on the draft. Any change
 * to the message list rebuilds the whole transcript.
 */
#include "shell/ChatPlaceholder.h"

#include "conversation/AppState.h"
#include "ui/Style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quelm {

ChatPlaceholder::ChatPlaceholder(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state) {
    setObjectName(QStringLiteral("chatScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    m_transcript = new QPlainTextEdit(this);
    m_transcript->setObjectName(QStringLiteral("chatTranscript"));
    m_transcript->setReadOnly(true);
    m_transcript->setFrameShape(QFrame::NoFrame);
    m_transcript->setFont(Style::font(13));
    m_transcript->setPlaceholderText(tr("No messages yet"));
    layout->addWidget(m_transcript, 1);

    m_draft = new QLineEdit(this);
    m_draft->setObjectName(QStringLiteral("chatDraft"));
    m_draft->setPlaceholderText(tr("Message quelm"));
    m_draft->setText(m_state.inputDraft());
    layout->addWidget(m_draft);

    // textEdited fires only for the user's edits, not for setText, so the copy back below never
    // writes to the state again.
    connect(m_draft, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.setInputDraft(text); });
    connect(&m_state, &AppState::inputDraftChanged, this, [this] {
        // The field's own edit returns here with equal text; the comparison skips setting it
        // again.
        if (m_draft->text() != m_state.inputDraft()) {
            m_draft->setText(m_state.inputDraft());
        }
    });
    // Any change of the request focuses the draft; its value is never read.
    connect(&m_state, &AppState::focusInputRequestChanged, this, [this] { m_draft->setFocus(); });
    connect(&m_state, &AppState::messagesChanged, this, &ChatPlaceholder::showTranscript);
    showTranscript();
}

// Each message becomes "You: text" or "quelm: text", with a blank line between messages, e.g.
// "You: hi\n\nquelm: hello".
void ChatPlaceholder::showTranscript() {
    QStringList lines;
    for (const ChatMessage& message : m_state.messages()) {
        const QString who = message.role == ChatMessage::Role::User ? tr("You") : QStringLiteral("quelm");
        lines << who + QStringLiteral(": ") + message.text();
    }
    m_transcript->setPlainText(lines.join(QStringLiteral("\n\n")));
}

} // namespace quelm
