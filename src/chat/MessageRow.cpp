#include "chat/MessageRow.h"

#include "chat/AssistantActionsRow.h"
#include "chat/AssistantAvatar.h"
#include "chat/AssistantPartsView.h"
#include "chat/BranchNavigator.h"
#include "chat/EditSession.h"
#include "chat/StreamingFade.h"
#include "chat/TimestampLabel.h"
#include "chat/UserBubble.h"
#include "chat/UserBubbleHoverEdit.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/Motion.h"
#include "ui/Style.h"
#include "ui/TextButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quelm {

namespace {

constexpr int kEditMaxWidth = 560;
constexpr qreal kRowHiddenOpacity = 0.001;

bool isCommitKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           key->modifiers().testFlag(Qt::ControlModifier);
}

} // namespace

MessageRow::MessageRow(const ChatMessage& message, bool isLast, bool isStreaming, EditSession& editing,
                       Actions actions, const ChatServices& services, RowScreen* screen, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isLast(isLast)
    , m_isStreaming(isStreaming)
    , m_editing(editing)
    , m_callbacks(std::move(actions))
    , m_services(services)
    , m_screen(screen) {
    setObjectName(QStringLiteral("messageRow"));
    // It draws nothing itself: an answer's row growing as it streams in need not be drawn
    // again, only what its parts change.
    setAttribute(Qt::WA_StaticContents);
    if (m_message.isAssistant()) {
        buildAssistant();
    } else {
        buildUser();
        connect(&m_editing, &EditSession::editingIDChanged, this, &MessageRow::updateEditMode);
    }
}

bool MessageRow::isEditing() const {
    return m_editing.isEditing(m_message.id);
}

// ---------------------------------------------------------------- user side

void MessageRow::buildUser() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The list places rows itself; the layout must not impose a minimum on it.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    // First line: pencil and bubble, pushed to the trailing edge with at least 60 px free.
    m_viewLine = new QWidget(this);
    auto* view = new QHBoxLayout(m_viewLine);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(4);
    view->addSpacerItem(new QSpacerItem(60, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pencil = new UserBubbleHoverEdit(m_viewLine);
    connect(m_pencil, &QAbstractButton::clicked, this, &MessageRow::beginEdit);
    view->addWidget(m_pencil, 0, Qt::AlignTop);
    m_bubble = new UserBubble(m_message.text(), m_viewLine);
    view->addWidget(m_bubble, 0, Qt::AlignTop);
    column->addWidget(m_viewLine);

    // Second line: version switcher and the timestamp that shows under the pointer.
    m_metaLine = new QWidget(this);
    m_metaLayout = new QHBoxLayout(m_metaLine);
    m_metaLayout->setContentsMargins(0, 0, 4, 0);
    m_metaLayout->setSpacing(8);
    m_metaLayout->addStretch(1);
    m_timestamp = new TimestampLabel(m_services.ticker, m_message.createdAt, m_metaLine);
    // Faded by its colour: an opacity effect would render it off screen on every repaint of
    // the row although it is practically invisible.
    m_timestamp->setContentOpacity(kRowHiddenOpacity);
    m_timestampFade = new QVariantAnimation(this);
    m_timestampFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_timestampFade, &QVariantAnimation::valueChanged, m_timestamp,
            [this](const QVariant& v) { m_timestamp->setContentOpacity(v.toReal()); });
    m_metaLayout->addWidget(m_timestamp);
    column->addWidget(m_metaLine);

    updateUser();
    updateEditMode();
}

// The inline edit box, in place of the first line while editing. Made on the first edit: most
// questions are never edited, and a text editor with its buttons is most of a question's row.
void MessageRow::ensureEditBox() {
    if (m_editBox) {
        return;
    }
    m_editBox = new QWidget(this);
    m_editBox->setObjectName(QStringLiteral("editBox"));
    auto* editOuter = new QHBoxLayout(m_editBox);
    editOuter->setContentsMargins(0, 0, 0, 0);
    editOuter->addSpacerItem(new QSpacerItem(60, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* editColumn = new QVBoxLayout;
    editColumn->setSpacing(6);
    m_editFrame = new QWidget(m_editBox);
    m_editFrame->setMaximumWidth(kEditMaxWidth);
    m_editFrame->installEventFilter(this);
    auto* frameLayout = new QVBoxLayout(m_editFrame);
    frameLayout->setContentsMargins(14, 10, 14, 10);
    m_editField = new AutoGrowTextEdit(1, 10, m_editFrame);
    m_editField->setObjectName(QStringLiteral("editField"));
    m_editField->setFont(Style::font(14));
    m_editField->installEventFilter(this);
    frameLayout->addWidget(m_editField);
    editColumn->addWidget(m_editFrame);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    m_editCancel = new TextButton(tr("Cancel"), TextButton::Kind::Borderless, m_editBox);
    m_editCancel->setObjectName(QStringLiteral("editCancelButton"));
    m_editSend = new TextButton(tr("Send"), TextButton::Kind::Prominent, m_editBox);
    m_editSend->setObjectName(QStringLiteral("editSendButton"));
    buttons->addWidget(m_editCancel);
    buttons->addWidget(m_editSend);
    editColumn->addLayout(buttons);
    editOuter->addLayout(editColumn, 1);
    // In place of the first line, which it replaces while editing.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, m_editBox);
    connect(m_editCancel, &QAbstractButton::clicked, this, &MessageRow::cancelEdit);
    connect(m_editSend, &QAbstractButton::clicked, this, &MessageRow::commitEdit);
    connect(m_editField, &QTextEdit::textChanged, this, [this] {
        m_editBuffer = m_editField->toPlainText();
        updateEditSendEnabled();
    });
    m_editBox->hide();
    updateEditSendEnabled();
}

void MessageRow::updateUser() {
    if (m_bubble->text() != m_message.text()) {
        m_bubble->setText(m_message.text());
    }
    m_timestamp->setDate(m_message.createdAt);
    // Streaming: the pencil keeps its place but is invisible and inert.
    m_pencil->setInert(m_isStreaming);
    const int total = m_message.branchCount();
    if (total >= 2) {
        if (!m_navigator) {
            m_navigator = new BranchNavigator(
                m_message.activeBranchIndex, total, m_isStreaming, [this] { showPreviousBranch(); },
                [this] { showNextBranch(); }, m_metaLine);
            m_metaLayout->insertWidget(1, m_navigator);
        }
        m_navigator->setState(m_message.activeBranchIndex, total, m_isStreaming);
    } else if (m_navigator) {
        delete m_navigator;
        m_navigator = nullptr;
    }
    updateEditSendEnabled();
}

void MessageRow::updateEditMode() {
    const bool editing = isEditing();
    if (editing) {
        ensureEditBox();
    }
    if (editing && !m_wasEditing) {
        m_editField->setPlainTextIfChanged(m_editBuffer);
    }
    m_wasEditing = editing;
    m_viewLine->setVisible(!editing);
    m_metaLine->setVisible(!editing);
    if (m_editBox) {
        m_editBox->setVisible(editing);
    }
    if (editing) {
        m_editField->setFocus(Qt::OtherFocusReason);
    }
}

void MessageRow::updateEditSendEnabled() {
    // Sending while an answer streams would be refused by the engine after the box has
    // closed, losing the text: the button waits for the answer to end instead.
    if (m_editSend) {
        m_editSend->setEnabled(!m_editBuffer.trimmed().isEmpty() && !m_isStreaming);
    }
}

void MessageRow::beginEdit() {
    if (!isUser()) {
        return;
    }
    m_editBuffer = m_message.text();
    ensureEditBox();
    m_editField->setPlainTextIfChanged(m_editBuffer);
    m_wasEditing = true; // the field already holds the buffer
    m_editing.setEditingID(m_message.id);
    updateEditMode();
}

void MessageRow::cancelEdit() {
    if (isEditing()) {
        m_editing.setEditingID(std::nullopt);
    }
}

void MessageRow::commitEdit() {
    if (!isEditing() || !m_editSend || !m_editSend->isEnabled()) {
        return;
    }
    const QString text = m_editBuffer;
    m_editing.setEditingID(std::nullopt);
    if (m_callbacks.onEdit) {
        m_callbacks.onEdit(text);
    }
}

void MessageRow::showPreviousBranch() {
    if (m_callbacks.onSwitchBranch) {
        m_callbacks.onSwitchBranch(m_message.activeBranchIndex - 1);
    }
}

void MessageRow::showNextBranch() {
    if (m_callbacks.onSwitchBranch) {
        m_callbacks.onSwitchBranch(m_message.activeBranchIndex + 1);
    }
}

void MessageRow::setHovering(bool hovering) {
    if (m_hovering == hovering) {
        return;
    }
    m_hovering = hovering;
    if (!m_timestamp) {
        return;
    }
    const qreal target = hovering ? 1.0 : kRowHiddenOpacity;
    m_timestampFade->stop();
    const int duration = Motion::duration(Motion::kHoverFade);
    if (duration <= 0) {
        m_timestamp->setContentOpacity(target);
        return;
    }
    m_timestampFade->setDuration(duration);
    m_timestampFade->setStartValue(m_timestamp->contentOpacity());
    m_timestampFade->setEndValue(target);
    m_timestampFade->start();
}

void MessageRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (isUser()) {
        setHovering(true);
    }
}

void MessageRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (isUser()) {
        setHovering(false);
    }
}

bool MessageRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editFrame && event->type() == QEvent::Paint) {
        QPainter p(m_editFrame);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(m_editFrame->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        p.fillPath(path, Style::primary(0.07));
        QColor border = Style::accentColor();
        border.setAlphaF(0.32);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
        return false;
    }
    if (watched == m_editField &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool commit = isCommitKey(key);
        const bool cancel = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        if (commit || cancel) {
            // Claim the keys before any window shortcut (the composer's Escape stops an answer).
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (commit) {
                    commitEdit();
                } else {
                    cancelEdit();
                }
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- assistant side

void MessageRow::buildAssistant() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->addWidget(new AssistantAvatar(this), 0, Qt::AlignTop);
    m_assistantColumn = new QVBoxLayout;
    m_assistantColumn->setSpacing(8);
    m_parts = new AssistantPartsView(m_services.media, this);
    m_assistantColumn->addWidget(m_parts);
    m_fade = new StreamingFade(m_parts, m_screen, this);
    m_fade->hide();
    row->addLayout(m_assistantColumn, 1);
    updateAssistant();
}

bool MessageRow::isFadingBottom() const {
    return m_fade && !m_fade->isHidden();
}

void MessageRow::updateAssistant() {
    const bool streamingHere = m_isLast && m_isStreaming;
    // While this answer streams in, the parts view draws at most once per frame.
    m_parts->setParts(m_message.parts, streamingHere);
    m_fade->setVisible(streamingHere && !m_message.parts.isEmpty());
    if (m_message.parts.isEmpty()) {
        delete m_actions;
        m_actions = nullptr;
    } else if (!m_actions) {
        rebuildActionsRow();
    } else {
        m_actions->setMessage(m_message);
        m_actions->setIsLast(m_isLast);
        m_actions->setIsStreaming(m_isStreaming);
    }
}

void MessageRow::rebuildActionsRow() {
    delete m_actions;
    m_actions = new AssistantActionsRow(
        m_message, m_isLast, m_isStreaming, m_callbacks.onRegenerate, m_callbacks.onContinue,
        [this](FeedbackVote vote) { submitFeedback(vote); }, m_services.votes.vote(m_message.id),
        m_services.ticker, this);
    m_assistantColumn->addWidget(m_actions);
}

void MessageRow::submitFeedback(FeedbackVote vote) {
    m_services.votes.setVote(vote, m_message.id);
    ++m_voteRevision;
    // The clicked button belongs to the strip being replaced: let its click finish first.
    QString focusedButton;
    if (m_actions) {
        QWidget* focused = window()->focusWidget();
        if (focused && m_actions->isAncestorOf(focused)) {
            focusedButton = focused->objectName();
        }
    }
    QWidget* old = m_actions;
    m_actions = nullptr;
    rebuildActionsRow();
    // A vote cast from the keyboard keeps the keyboard on the same button of the new strip;
    // left to Qt it would pass to the control after the old one.
    if (!focusedButton.isEmpty() && m_actions) {
        m_actions->show();
        if (auto* same = m_actions->findChild<QWidget*>(focusedButton)) {
            same->setFocus(Qt::OtherFocusReason);
        }
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

// ---------------------------------------------------------------- both

void MessageRow::setMessage(const ChatMessage& message) {
    m_message = message;
    if (m_message.isAssistant()) {
        updateAssistant();
    } else {
        updateUser();
    }
}

void MessageRow::setIsLast(bool isLast) {
    if (m_isLast == isLast) {
        return;
    }
    m_isLast = isLast;
    if (m_message.isAssistant()) {
        updateAssistant();
    }
}

void MessageRow::setIsStreaming(bool isStreaming) {
    if (m_isStreaming == isStreaming) {
        return;
    }
    m_isStreaming = isStreaming;
    if (m_message.isAssistant()) {
        updateAssistant();
    } else {
        updateUser();
    }
}

} // namespace quelm
