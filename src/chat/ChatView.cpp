#include "chat/ChatView.h"

#include "chat/AssistantMessageRow.h"
#include "chat/BackdropVeil.h"
#include "chat/Composer.h"
#include "chat/ComposerCard.h"
#include "chat/ConversationTitle.h"
#include "chat/EditSession.h"
#include "chat/ErrorBanner.h"
#include "chat/MessageList.h"
#include "chat/ModelPicker.h"
#include "chat/PromptSuggestionChip.h"
#include "chat/UserMessageRow.h"
#include "service/records/ConversationSummary.h"
#include "markdown/SyntaxHighlighter.h"
#include "session/ChatSession.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/ElidedLabel.h"
#include "ui/FocusHandOff.h"
#include "ui/Motion.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/WindowPlacement.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace quelm {

namespace {

constexpr int kModeFadeMs = 280;
constexpr int kRowFadeMs = 200;

// A row whose content is at most maxWidth wide, centred in the width it gets.
QWidget* centred(QWidget* content, int maxWidth, const QMargins& margins, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    content->setParent(row);
    content->setMaximumWidth(maxWidth);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(content, 1);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

} // namespace

ChatView::ChatView(ChatSession& chat, const SessionStatus& session, QuelmSettingsStore* settings,
                   const ChatServices& services, QWidget* parent)
    : QWidget(parent)
    , m_chat(chat)
    , m_services(services) {
    if (!m_chat.messages().isEmpty()) {
        // A transcript is shown as this view is first painted: its code is coloured then.
        SyntaxHighlighter::prepareInBackground();
    }
    setObjectName(QStringLiteral("chatScreen"));
    WindowPlacement::setMinimumSize(this, QSize(480, 480));
    m_editing = new EditSession(this);
    // Connected before any row exists, so this runs while the closing box still holds the focus:
    // once the box hides, Qt would hand the focus to whatever control comes next (the sidebar's
    // "New chat", a tool header) and typing or Space would act there.
    connect(m_editing, &EditSession::editingIDChanged, this, [this] {
        QWidget* focused = window()->focusWidget();
        if (!m_editing->editingID() && focused && m_list->isAncestorOf(focused)) {
            m_composer->focusInput();
        }
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the model picker, then the conversation's title (not in the empty state).
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("conversationHeader"));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(20, 4, 20, 10);
    header->setSpacing(12);
    m_modelPicker = new ModelPicker(session, settings, Style::font(12, QFont::Medium), m_header);
    // At the leading edge also while the title beside it is hidden (a new conversation).
    header->addWidget(m_modelPicker, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_title = new ElidedLabel(Qt::ElideRight, m_header);
    m_title->setObjectName(QStringLiteral("conversationTitle"));
    m_title->setFont(Style::font(12));
    Style::setTextColor(m_title, Style::secondary());
    header->addWidget(m_title, 1);
    column->addWidget(m_header);

    // The hero of a new conversation, or the transcript.
    auto* pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    m_hero = new QWidget(pages);
    m_hero->setObjectName(QStringLiteral("emptyStateHero"));
    auto* hero = new QVBoxLayout(m_hero);
    hero->setContentsMargins(28, 0, 28, 0);
    hero->setSpacing(0);
    hero->addItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* name = new QLabel(tr("quelm"), m_hero);
    name->setObjectName(QStringLiteral("heroTitle"));
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    QFont heroFont = Style::font(44, QFont::DemiBold);
    heroFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    name->setFont(heroFont);
    Style::setTextColor(name, Style::primary(0.9));
    hero->addWidget(name);
    // One spacer above, two below: the name sits at a third of the free height.
    hero->addItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    hero->addItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pages->addWidget(m_hero);

    m_list = new MessageList(pages);
    m_list->setScreen(this);
    m_list->setRowFactory([this](int index, QWidget*) { return buildRow(index); });
    m_list->setRowUpdater([this](int index, QWidget* row) { return updateRow(index, row); });
    m_list->setHeightEstimator([this](int index, int width) { return estimateHeight(index, width); });
    m_list->setKeepAlive([](QWidget* row) {
        auto* messageRow = qobject_cast<MessageRow*>(row);
        return messageRow && messageRow->isEditing();
    });
    m_pages->addWidget(m_list);
    column->addWidget(pages, 1);

    // Error banner.
    m_banner = new ErrorBanner(this);
    connect(m_banner, &ErrorBanner::retryRequested, this, [this] { m_chat.startRetry(); });
    connect(m_banner, &ErrorBanner::dismissRequested, this, [this] { m_chat.setLastError(std::nullopt); });
    m_bannerRow = new QWidget(this);
    auto* bannerLayout = new QVBoxLayout(m_bannerRow);
    bannerLayout->setContentsMargins(14, 0, 14, 6);
    bannerLayout->addWidget(m_banner);
    column->addWidget(m_bannerRow);

    // Agent progress.
    auto* progress = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(6);
    progressLayout->addWidget(new Spinner(12, progress), 0, Qt::AlignVCenter);
    m_progressText = new ElidedLabel(Qt::ElideRight, progress);
    m_progressText->setObjectName(QStringLiteral("agentProgressText"));
    m_progressText->setFont(Style::font(11));
    Style::setTextColor(m_progressText, Style::secondary());
    progressLayout->addWidget(m_progressText, 1);
    m_progressRow = centred(progress, Style::kChatColumnWidth, QMargins(18, 0, 18, 6), this);
    m_progressRow->setObjectName(QStringLiteral("agentProgressRow"));
    column->addWidget(m_progressRow);

    // Suggestion chip.
    auto* chipLine = new QWidget(this);
    auto* chipLayout = new QHBoxLayout(chipLine);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    auto* chip = new PromptSuggestionChip(chipLine);
    connect(chip, &QAbstractButton::clicked, this, &ChatView::acceptSuggestion);
    chipLayout->addWidget(chip);
    chipLayout->addStretch(1);
    m_chip = chip;
    m_chipRow = centred(chipLine, Style::kChatColumnWidth, QMargins(18, 0, 18, 6), this);
    column->addWidget(m_chipRow);

    // Composer card.
    m_composer = new Composer(m_chat, this);
    // A row that goes with the keyboard on it (a regenerated answer) hands it to the input.
    FocusHandOff::setFallback(m_list, m_composer->input());
    auto* card = new ComposerCard(m_composer);
    column->addWidget(
        centred(card, Style::kChatColumnWidth + 2 * ComposerCard::kShadowRoom, QMargins(0, 0, 0, 0), this));

    // Window-wide keys of the screen.
    // Ctrl+F and Ctrl+N arrive as key presses that the focused control left alone (see
    // keyPressEvent); Escape is a shortcut so that it stops an answer from anywhere on the screen.
    m_stopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_stopShortcut->setContext(Qt::WindowShortcut);
    connect(m_stopShortcut, &QShortcut::activated, m_composer, &Composer::stop);

    // The state's news. The list follows the transcript's rows first; what else a change means
    // to the screen comes after.
    const QAbstractListModel* transcript = m_chat.transcript();
    m_list->setModel(transcript);
    connect(transcript, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onInserted(first, last); });
    connect(transcript, &QAbstractItemModel::dataChanged, this, [this] { afterTranscriptChange(); });
    connect(transcript, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int) { onRemoved(first); });
    // A new transcript (another conversation, a branch, a restored cache) opens at its end.
    connect(transcript, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_list->setStickToBottom(true); });
    connect(transcript, &QAbstractItemModel::modelReset, this, &ChatView::onReset);
    connect(&m_chat, &ChatSession::messagesChanged, this, [this] {
        updateHeader();
        updateMode(true);
    });
    connect(&m_chat, &ChatSession::isStreamingChanged, this, [this] { onStreamingChanged(); });
    connect(&m_chat, &ChatSession::lastErrorChanged, this, [this] { updateBanner(); });
    connect(&m_chat, &ChatSession::agentProgressChanged, this, [this] { updateProgress(); });
    connect(&m_chat, &ChatSession::promptSuggestionChanged, this, [this] { updateChip(); });
    connect(&m_chat, &ChatSession::conversationIDChanged, this, [this] {
        resetOnConversationChange();
        updateHeader();
    });
    connect(&m_chat, &ChatSession::conversationsChanged, this, [this] {
        m_headerTitle.listChanged();
        updateHeader();
    });
    connect(&m_chat, &ChatSession::focusInputRequestChanged, m_composer,
            [composer = m_composer] { composer->focusInput(); });

    m_list->resetRows(static_cast<int>(m_chat.messages().size()));
    m_lastMessageID =
        m_chat.messages().isEmpty() ? std::nullopt : std::optional(m_chat.messages().last().id);
    m_emptyMode = !isEmptyState(); // forces the first update
    updateMode(false);
    updateHeader();
    updateBanner();
    updateProgress();
    updateChip();
    updateShortcuts();
}

ChatView::~ChatView() = default;

// ---------------------------------------------------------------- derived values

bool ChatView::isEmptyState() const {
    return m_chat.messages().isEmpty() && !m_chat.isStreaming();
}

std::optional<QUuid> ChatView::editingMessageID() const {
    return m_editing->editingID();
}

bool ChatView::stickToBottom() const {
    return m_list->stickToBottom();
}

QString ChatView::agentProgressText() const {
    return m_progressText->text();
}

MessageRow* ChatView::rowAt(int index) const {
    return qobject_cast<MessageRow*>(m_list->rowWidget(index));
}

bool ChatView::hasPendingStreamedText() const {
    return m_list->hasPendingChanges();
}

// ---------------------------------------------------------------- rows

MessageRow* ChatView::makeRow(int index) {
    const auto& messages = m_chat.messages();
    if (index < 0 || index >= messages.size()) {
        return nullptr;
    }
    const ChatMessage& message = messages.at(index);
    const QUuid id = message.id;
    ChatSession* chat = &m_chat;
    const bool isLast = index == messages.size() - 1;
    // The row's actions outlive the row: each starts an operation of the conversation, not of the view.
    if (message.isAssistant()) {
        auto* row = new AssistantMessageRow(message, isLast, m_chat.isStreaming(), m_services, this,
                                            m_list->viewport());
        connect(row, &AssistantMessageRow::regenerateRequested, this, [chat] { chat->startRegenerate(); });
        connect(row, &AssistantMessageRow::continueRequested, this,
                [chat] { chat->startContinueGenerating(); });
        return row;
    }
    auto* row =
        new UserMessageRow(message, isLast, m_chat.isStreaming(), *m_editing, m_services, m_list->viewport());
    connect(row, &UserMessageRow::editCommitted, this,
            [chat, id](const QString& text) { chat->startEditMessage(id, text); });
    connect(row, &UserMessageRow::branchRequested, this,
            [chat, id](int branch) { chat->selectBranch(id, branch); });
    return row;
}

QWidget* ChatView::buildRow(int index) {
    return makeRow(index);
}

int ChatView::estimateHeight(int index, int width) const {
    const auto& messages = m_chat.messages();
    if (index < 0 || index >= messages.size()) {
        return 60;
    }
    // A rough guess by the row's class; the real height replaces it once the row is built.
    if (!m_estimateMeasures) {
        m_estimateMeasures = MessageRow::TextMeasures::of(Style::font(15));
    }
    const ChatMessage& message = messages.at(index);
    return message.isUser() ? UserMessageRow::estimateHeight(message, width, *m_estimateMeasures)
                            : AssistantMessageRow::estimateHeight(message, width, *m_estimateMeasures);
}

bool ChatView::updateRow(int index, QWidget* widget) {
    auto* row = qobject_cast<MessageRow*>(widget);
    const auto& messages = m_chat.messages();
    if (!row || index < 0 || index >= messages.size()) {
        return false;
    }
    const ChatMessage& message = messages.at(index);
    if (row->messageID() != message.id || row->message().role != message.role) {
        return false;
    }
    row->setMessage(message);
    return true;
}

void ChatView::onInserted(int first, int last) {
    const int count = static_cast<int>(m_chat.messages().size());
    // The previous last row is not the last one any more.
    if (last == count - 1) {
        if (auto* previous = rowAt(first - 1)) {
            previous->setIsLast(false);
        }
    }
    afterTranscriptChange();
}

void ChatView::onRemoved(int first) {
    const int count = static_cast<int>(m_chat.messages().size());
    if (first >= count) {
        if (auto* lastRow = rowAt(count - 1)) {
            lastRow->setIsLast(true);
        }
    }
    afterTranscriptChange();
}

void ChatView::onReset() {
    if (!m_chat.messages().isEmpty()) {
        SyntaxHighlighter::prepareInBackground();
    }
    m_lastMessageID =
        m_chat.messages().isEmpty() ? std::nullopt : std::optional(m_chat.messages().last().id);
    updateHeader();
    updateMode(true);
}

void ChatView::afterTranscriptChange() {
    const auto& messages = m_chat.messages();
    const std::optional<QUuid> last = messages.isEmpty() ? std::nullopt : std::optional(messages.last().id);
    if (last != m_lastMessageID) {
        m_lastMessageID = last;
        // A new last message: follow again, and glide to it.
        if (m_list->isVisible()) {
            m_list->setStickToBottom(true);
            m_list->scrollToBottom(true);
        }
    }
}

void ChatView::onStreamingChanged() {
    // The answer's last text first, so that it ends with all of it.
    m_list->flushChanges();
    const bool streaming = m_chat.isStreaming();
    m_list->forEachBuiltRow([streaming](int, QWidget* widget) {
        if (auto* row = qobject_cast<MessageRow*>(widget)) {
            row->setIsStreaming(streaming);
        }
    });
    updateMode(true);
    updateProgress();
    updateChip();
    updateShortcuts();
}

void ChatView::resetOnConversationChange() {
    m_list->setStickToBottom(true);
    m_editing->setEditingID(std::nullopt);
}

// ---------------------------------------------------------------- rows of the column

void ChatView::showRow(QWidget* row, bool shown) {
    if (row->isVisibleTo(this) == shown) {
        return;
    }
    row->setVisible(shown);
    const int duration = Motion::duration(kRowFadeMs);
    if (!shown || duration <= 0 || !isVisible()) {
        return;
    }
    // Rows of the column fade in; they leave at once, so the composer never waits for them.
    auto* effect = new QGraphicsOpacityEffect(row);
    effect->setOpacity(0);
    row->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", row);
    fade->setDuration(duration);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QPropertyAnimation::finished, row, [row] { row->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChatView::updateHeader() {
    const std::optional<QString>& title =
        m_headerTitle.follow(m_chat.conversationID(), m_chat.conversations(), m_chat.messages());
    m_title->setText(title.value_or(QString()));
    const bool empty = isEmptyState();
    m_title->setVisible(!empty);
    showRow(m_header, empty || title.has_value());
}

void ChatView::updateMode(bool animated) {
    const bool empty = isEmptyState();
    if (empty == m_emptyMode) {
        return;
    }
    m_emptyMode = empty;
    QWidget* page = empty ? m_hero : static_cast<QWidget*>(m_list);
    m_pages->setCurrentWidget(page);
    if (!empty) {
        // The list comes on screen at its end, without animation.
        m_list->relayoutNow();
        m_list->scrollToBottom(false);
    }
    const int duration = animated ? Motion::duration(kModeFadeMs) : 0;
    delete m_listVeil;
    if (duration > 0 && !empty) {
        // The list fades in under the screen's background, drawn over it at one minus the
        // list's opacity: the same picture as an opacity effect, which would render the whole
        // list off screen at every frame of the fade (its first one, with the rows' first
        // text, took longer than a frame).
        auto* veil = new BackdropVeil(m_list, this, m_list->parentWidget());
        veil->setVisible(m_list->isVisible());
        m_listVeil = veil;
        auto* fade = new QVariantAnimation(veil);
        fade->setDuration(duration);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QVariantAnimation::valueChanged, veil, [veil](const QVariant& v) { veil->setOpacity(v.toReal()); });
        connect(fade, &QVariantAnimation::finished, veil, &QObject::deleteLater);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (duration > 0) {
        auto* effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", page);
        fade->setDuration(duration);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    updateHeader();
}

void ChatView::updateBanner() {
    const auto error = m_chat.lastError();
    if (error) {
        m_banner->setMessage(error->message);
        m_banner->setNote(error->kind == ChatErrorState::Kind::Note);
    }
    showRow(m_bannerRow, error.has_value());
}

void ChatView::updateProgress() {
    const auto progress = m_chat.agentProgress();
    m_progressText->setText(progress.value_or(QString()));
    showRow(m_progressRow, m_chat.isStreaming() && progress.has_value());
}

void ChatView::updateChip() {
    const auto suggestion = m_chat.promptSuggestion();
    static_cast<PromptSuggestionChip*>(m_chip)->setSuggestion(suggestion.value_or(QString()));
    showRow(m_chipRow, !m_chat.isStreaming() && suggestion.has_value());
}

void ChatView::updateShortcuts() {
    m_stopShortcut->setEnabled(m_chat.isStreaming());
}

void ChatView::acceptSuggestion() {
    const auto suggestion = m_chat.promptSuggestion();
    if (!suggestion) {
        return;
    }
    m_chat.setInputDraft(*suggestion);
    m_chat.setPromptSuggestion(std::nullopt);
    m_chat.startSend();
}

// ---------------------------------------------------------------- keys and reactions

void ChatView::requestHistorySearchFocus() {
    // After the key event has been handled, not inside it.
    QTimer::singleShot(0, this, [chat = &m_chat] { chat->requestHistorySearchFocus(); });
}

void ChatView::startNewConversation() {
    m_chat.newConversation();
}

void ChatView::reloadOnActivation() {
    m_chat.startLoadConversations();
}

void ChatView::keyPressEvent(QKeyEvent* event) {
    // Not QShortcuts: the application's menu commands may own the same keys ("New Chat" is
    // Ctrl+N), and two shortcuts on one key are ambiguous, so Qt would run neither. A key the
    // application's commands take never gets here; without them, the screen's own action runs.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_N) {
        startNewConversation();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_F) {
        requestHistorySearchFocus();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        m_wasActive = isActiveWindow();
    }
}

void ChatView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        m_estimateMeasures.reset();
    }
    if (event->type() == QEvent::ActivationChange && m_appeared) {
        const bool active = isActiveWindow();
        if (active && !m_wasActive) {
            reloadOnActivation();
        }
        m_wasActive = active;
    }
}

void ChatView::paintBackdrop(QPainter& painter, const QRect& area, const QRegion& exposed) {
    m_backdrop.paint(painter, area, exposed, width(), palette().color(QPalette::Window));
}

void ChatView::paintBackdropBehind(const QWidget* widget, QPainter& painter, const QRect& area,
                                   const QRegion& exposed) {
    // The backdrop of the same place of the screen (its tint depends on where it is).
    const QPoint offset = widget->mapTo(this, QPoint(0, 0));
    paintBackdrop(painter, area.translated(offset), exposed.translated(offset));
}

std::optional<QColor> ChatView::plainBackdropBehind(const QWidget* widget, const QRect& area) const {
    if (tintRegion().intersects(QRect(widget->mapTo(this, area.topLeft()), area.size()))) {
        return std::nullopt;
    }
    return palette().color(QPalette::Window);
}

QRegion ChatView::tintRegionOver(const QWidget* widget) const {
    return tintRegion().translated(-widget->mapTo(this, QPoint(0, 0)));
}

QRegion ChatView::tintRegion() const {
    return ChatBackdrop::tintRegion(width());
}

void ChatView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.translate(event->rect().topLeft());
    paintBackdrop(p, event->rect(), event->region());
}

} // namespace quelm
