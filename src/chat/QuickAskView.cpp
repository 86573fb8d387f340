/*
 * Builds the quick-ask card: a transcript list over the chat session's transcript model, a
 * one-pixel divider, and a composer row holding the field and its new-chat, open, stop and send
 * buttons, followed by a sign-in note. The list asks makeRow and updateRow for row widgets, and
 * both read the message from the ChatSession by index. Model signals, the list's content height
 * and session changes all end in updateTranscriptHeight and updateButtons, which show or hide the
 * parts and resize the card. An event filter on the field turns Return, Escape, Ctrl+N and Ctrl+O
 * into the card's actions.
 */
#include "chat/QuickAskView.h"

#include "chat/AssistantPartsView.h"
#include "chat/MessageList.h"
#include "core/Tasks.h"
#include "session/ChatSession.h"
#include "session/SessionStatus.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quelm {

namespace {

// The duration of the animated scroll when a message arrives at the end.
constexpr int kNewLastMessageScrollMs = 250;

// Trimmed of spaces and tabs only: a draft of line breaks still offers the send button.
bool hasVisibleText(const QString& text) {
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            return true;
        }
    }
    // Empty text, or text of spaces and tabs only, hides the send button.
    return false;
}

// The transcript's own room: narrower than the chat screen's, and ending at its last row.
MessageList::Insets transcriptInsets() {
    MessageList::Insets insets;
    insets.side = 18;
    insets.top = 14;
    insets.spacing = 16;
    insets.end = 14;
    // Zero overscroll leaves no room past the last row, which suits a list whose height is set to
    // its content.
    insets.overscroll = 0;
    insets.maxColumnWidth = QWIDGETSIZE_MAX;
    return insets;
}

int transcriptCap() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The available screen height less 220 px in total, but never below 120. For example, 1040 px
    // available gives 820. Without a primary screen, the cap is 580.
    return screen ? qMax(screen->availableGeometry().height() - 80 - 60 - 80, 120) : 580;
}

} // namespace

QuickAskView::QuickAskView(ChatSession& chat, const SessionStatus& session, ChatServices services,
                           QWidget* parent)
    : QWidget(parent)
    , m_chat(chat)
    , m_session(session)
    , m_services(services) {
    setObjectName(QStringLiteral("quickAskView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_transcript = new MessageList(this);
    m_transcript->setObjectName(QStringLiteral("quickAskTranscript"));
    // The list builds and refreshes its rows by index through these two callbacks; both look the
    // message up in m_chat.
    m_transcript->setRowFactory([this](int index, QWidget* parent) { return makeRow(index, parent); });
    m_transcript->setRowUpdater([this](int index, QWidget* row) { return updateRow(index, row); });
    // No scroll bar is shown, because the list's height follows its content up to the cap.
    m_transcript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_transcript->setInsets(transcriptInsets());
    // A conversation opens at its top, and an answer streaming in does not pull the reader along;
    // only a new last message brings the end into view.
    m_transcript->setFollowsEnd(false);
    // Rows are measured as they are laid out: the transcript is as tall as they turn out to be.
    connect(m_transcript, &MessageList::contentHeightChanged, this, &QuickAskView::updateTranscriptHeight);
    layout->addWidget(m_transcript);
    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, Style::primary(0.3 * 0.15));
    m_divider->setPalette(dividerPalette);
    layout->addWidget(m_divider);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(18, 18, 14, 18);
    row->setSpacing(12);
    auto* sparkles = new QLabel(this);
    sparkles->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), 16, Style::accentColor()));
    row->addWidget(sparkles, 0, Qt::AlignVCenter);
    m_field = new AutoGrowTextEdit(1, 6, this);
    m_field->setObjectName(QStringLiteral("quickAskField"));
    m_field->setFont(Style::font(17));
    m_field->setFrameShape(QFrame::NoFrame);
    //: The quick-ask panel's input
    m_field->setPlaceholderText(tr("Ask quelm…"));
    m_field->setAccessibleName(tr("Ask quelm"));
    m_field->setAcceptRichText(false);
    QPalette fieldPalette = m_field->palette();
    // A transparent base lets the card's background show through the field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    // The filter below sees the field's keys before the field does.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);

    m_newChat = new SymbolButton(QStringLiteral("arrow.clockwise"), 11, 24, this);
    m_newChat->setObjectName(QStringLiteral("quickAskNewChat"));
    m_newChat->setToolTip(tr("New chat (Ctrl+N)"));
    m_newChat->setSymbolColor(Style::secondary());
    m_open = new TextButton(tr("Open"), TextButton::Kind::Borderless, this);
    m_open->setObjectName(QStringLiteral("quickAskOpen"));
    m_open->setToolTip(tr("Open in main window (Ctrl+O)"));
    m_stop = new SymbolButton(QStringLiteral("stop.fill"), 16, 24, this);
    m_stop->setObjectName(QStringLiteral("quickAskStop"));
    m_stop->setToolTip(tr("Stop generating (Esc)"));
    m_stop->setAccessibleName(tr("Stop"));
    m_stop->setSymbolColor(Style::accentColor());
    m_send = new SymbolButton(QStringLiteral("arrow.up"), 11, 24, this);
    m_send->setObjectName(QStringLiteral("quickAskSend"));
    m_send->setSymbolColor(Style::secondary());
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (QWidget* button : std::initializer_list<QWidget*>{m_newChat, m_open, m_stop, m_send}) {
        buttons->addWidget(button);
    }
    row->addLayout(buttons);
    layout->addLayout(row);

    m_signInNote = new QLabel(tr("Sign in to quelm to send your question."), this);
    m_signInNote->setObjectName(QStringLiteral("quickAskSignInNote"));
    m_signInNote->setTextFormat(Qt::PlainText);
    m_signInNote->setWordWrap(true);
    m_signInNote->setFont(Style::font(12));
    m_signInNote->setContentsMargins(18, 0, 14, 14);
    Style::setTextColor(m_signInNote, Style::secondary());
    layout->addWidget(m_signInNote);

    // New chat also empties the field, besides starting a new conversation.
    connect(m_newChat, &QAbstractButton::clicked, this, [this] {
        m_chat.newConversation();
        m_field->clear();
    });
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        // Open first announces the move to the main window, then asks for the panel to close.
        emit openInMainWindowRequested();
        emit dismissRequested();
    });
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        m_chat.stopAnswer();
    });
    connect(m_send, &QAbstractButton::clicked, this, &QuickAskView::submit);
    connect(m_field, &QTextEdit::textChanged, this, &QuickAskView::updateButtons);
    connect(&m_chat, &ChatSession::isStreamingChanged, this, [this] { updateButtons(); });
    connect(&m_session, &SessionStatus::authStatusChanged, this, [this] { updateButtons(); });

    // The list follows the transcript's rows first; the panel's height and buttons after.
    const QAbstractListModel* transcript = m_chat.transcript();
    m_transcript->setModel(transcript);
    connect(transcript, &QAbstractItemModel::modelReset, this, &QuickAskView::onTranscriptReset);
    connect(transcript, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int, int last) {
        updateTranscriptHeight();
        // Only an insertion that ends at the last message scrolls; rows inserted earlier leave the
        // view where it is.
        if (last == m_chat.messages().size() - 1) {
            m_transcript->scrollToBottom(true, kNewLastMessageScrollMs);
        }
    });
    connect(transcript, &QAbstractItemModel::dataChanged, this, &QuickAskView::updateTranscriptHeight);
    connect(transcript, &QAbstractItemModel::rowsRemoved, this, &QuickAskView::updateTranscriptHeight);
    // Runs once so that the transcript as it stands now, possibly empty, sets the height and the
    // buttons at once.
    onTranscriptReset();
}

QWidget* QuickAskView::makeRow(int index, QWidget* parent) {
    // The index must lie within the session's messages, since at() does not check it.
    const ChatMessage& message = m_chat.messages().at(index);
    if (message.role == ChatMessage::Role::Assistant) {
        auto* parts = new AssistantPartsView(m_services.media, parent);
        // Only the last answer, and only while an answer is streaming, is drawn as still arriving.
        parts->setParts(message.parts, m_chat.isStreaming() && index == m_chat.messages().size() - 1);
        return parts;
    }
    // A question is shown as plain, selectable, wrapped text, so markup in it is never
    // interpreted.
    auto* label = new QLabel(message.text(), parent);
    label->setObjectName(QStringLiteral("quickAskQuestion"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Style::font(13));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Style::setTextColor(label, Style::secondary());
    return label;
}

bool QuickAskView::updateRow(int index, QWidget* row) {
    const ChatMessage& message = m_chat.messages().at(index);
    if (message.role == ChatMessage::Role::Assistant) {
        auto* parts = qobject_cast<AssistantPartsView*>(row);
        if (parts) {
            parts->setParts(message.parts, m_chat.isStreaming() && index == m_chat.messages().size() - 1);
        }
        // Returns whether the existing row is of the kind the message needs; for example, a QLabel
        // offered for an answer gives false.
        return parts != nullptr;
    }
    auto* label = qobject_cast<QLabel*>(row);
    if (label) {
        label->setText(message.text());
    }
    return label != nullptr;
}

void QuickAskView::onTranscriptReset() {
    // The list opened another conversation at its top.
    updateTranscriptHeight();
    updateButtons();
}

void QuickAskView::updateTranscriptHeight() {
    // An empty conversation hides the transcript and the divider, leaving only the composer.
    const bool any = !m_chat.messages().isEmpty();
    m_transcript->setVisible(any);
    m_divider->setVisible(any);
    if (any) {
        // Content 300 px tall shows at 300; content 2000 px tall under a cap of 820 shows at 820
        // and scrolls inside the list.
        m_transcript->setFixedHeight(qMin(m_transcript->contentHeight(), transcriptCap()));
    }
    updateButtons();
    // The card's size hint follows its layout, so whatever holds the card learns of the new
    // height.
    updateGeometry();
}

void QuickAskView::updateButtons() {
    const bool any = !m_chat.messages().isEmpty();
    m_newChat->setVisible(any);
    m_open->setVisible(any);
    m_stop->setVisible(m_chat.isStreaming());
    const bool signedIn = m_session.authStatus().isLoggedIn();
    // Send appears only when the user is signed in, no answer is streaming, and there is visible
    // text. submit checks its own conditions, because Return reaches it without the button.
    m_send->setVisible(signedIn && !m_chat.isStreaming() && hasVisibleText(m_field->toPlainText()));
    // While the start-up sign-in runs there is nothing to say yet; a send waits for it anyway.
    m_signInNote->setVisible(!signedIn &&
                             m_session.authStatus().kind != SessionStatus::AuthStatus::Kind::Bootstrapping);
}

QString QuickAskView::draft() const {
    return m_field->toPlainText();
}

void QuickAskView::setDraft(const QString& text) {
    m_field->setPlainTextIfChanged(text);
}

void QuickAskView::submit() {
    // The text is trimmed, so a draft of line breaks alone is empty here even though it showed the
    // send button.
    const QString text = m_field->toPlainText().trimmed();
    // Signed out, the question stays here until it can be sent.
    if (text.isEmpty() || m_chat.isStreaming() || !m_session.authStatus().isLoggedIn()) {
        return;
    }
    // Clearing fires textChanged, so updateButtons runs again before the send starts.
    m_field->clear();
    // The main composer's text, taken along when the panel appeared, has now been sent.
    if (m_chat.inputDraft().trimmed() == text) {
        m_chat.setInputDraft(QString());
    }
    m_chat.startSend(text);
}

QSize QuickAskView::sizeHint() const {
    // The width is fixed at 560 px; the height is whatever the layout needs, which follows the
    // transcript's fixed height and the field's.
    return {560, layout()->sizeHint().height()};
}

bool QuickAskView::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride arrives before the key press. Accepting it keeps the application's
    // shortcuts from taking these keys, so the KeyPress branch below receives them.
    if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
        // The panel's own Ctrl+N and Ctrl+O win over the application's commands of the same keys
        // while their buttons are shown: New chat here empties the field too.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->matches(QKeySequence::New) && !m_newChat->isHidden()) ||
            (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_O && !m_open->isHidden())) {
            event->accept();
            return true;
        }
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            emit dismissRequested();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            submit();
            return true;
        }
        if (key->matches(QKeySequence::New) && !m_newChat->isHidden()) {
            // click() runs the same handler a mouse click would, including emptying the field.
            m_newChat->click();
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_O && !m_open->isHidden()) {
            m_open->click();
            return true;
        }
    }
    // All other events, and all events of other watched objects, go to the base class.
    return QWidget::eventFilter(watched, event);
}

void QuickAskView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The main composer's text comes along, unless this field still holds unsent text of its
    // own, which would be lost.
    if (m_field->toPlainText().trimmed().isEmpty()) {
        // Taken only when the field is blank after trimming. setDraft leaves the field alone if
        // its text already matches.
        setDraft(m_chat.inputDraft());
    }
    // Focus goes to the field, so typing can start as soon as the panel appears.
    m_field->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace quelm
