#include "chat/UserMessageRow.h"

#include "chat/BranchNavigator.h"
#include "chat/EditSession.h"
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
// Left free before the bubble however long the question.
constexpr int kMinLeadingSpace = 60;
// Between the pencil and the bubble, and between the row's lines.
constexpr int kSpacing = 4;
// The version switcher's and timestamp's line under the bubble, as it usually measures.
constexpr int kMetaLineHeight = 16;
constexpr qreal kTimestampHiddenOpacity = 0.001;

bool isEditCommitKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           key->modifiers().testFlag(Qt::ControlModifier);
}

} // namespace

UserMessageRow::UserMessageRow(const ChatMessage& message, bool isLast, bool isStreaming,
                               EditSession& editing, const ChatServices& services, QWidget* parent)
    : MessageRow(message, isLast, isStreaming, parent)
    , m_editing(editing)
    , m_services(services) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    // The list places rows itself; the layout must not impose a minimum on it.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    // First line: pencil and bubble, pushed to the trailing edge with at least 60 px free.
    m_viewLine = new QWidget(this);
    auto* view = new QHBoxLayout(m_viewLine);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(kSpacing);
    view->addSpacerItem(new QSpacerItem(kMinLeadingSpace, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pencil = new UserBubbleHoverEdit(m_viewLine);
    connect(m_pencil, &QAbstractButton::clicked, this, &UserMessageRow::beginEdit);
    view->addWidget(m_pencil, 0, Qt::AlignTop);
    m_bubble = new UserBubble(message.text(), m_viewLine);
    view->addWidget(m_bubble, 0, Qt::AlignTop);
    column->addWidget(m_viewLine);

    // Second line: version switcher and the timestamp that shows under the pointer.
    m_metaLine = new QWidget(this);
    m_metaLayout = new QHBoxLayout(m_metaLine);
    m_metaLayout->setContentsMargins(0, 0, 4, 0);
    m_metaLayout->setSpacing(8);
    m_metaLayout->addStretch(1);
    m_timestamp = new TimestampLabel(m_services.ticker, message.createdAt, m_metaLine);
    // Faded by its colour: an opacity effect would render it off screen on every repaint of
    // the row although it is practically invisible.
    m_timestamp->setContentOpacity(kTimestampHiddenOpacity);
    m_timestampFade = new QVariantAnimation(this);
    m_timestampFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_timestampFade, &QVariantAnimation::valueChanged, m_timestamp,
            [this](const QVariant& v) { m_timestamp->setContentOpacity(v.toReal()); });
    m_metaLayout->addWidget(m_timestamp);
    column->addWidget(m_metaLine);

    refresh();
    updateEditMode();
    connect(&m_editing, &EditSession::editingIDChanged, this, &UserMessageRow::updateEditMode);
}

int UserMessageRow::estimateHeight(const ChatMessage& message, int width, const TextMeasures& measures) {
    const int bubbleText = width - kMinLeadingSpace - UserBubbleHoverEdit::kSize - kSpacing - 2 * UserBubble::kPaddingX;
    const int lines = estimatedLines(message, std::max(80, bubbleText), measures);
    return lines * measures.lineSpacing + 2 * UserBubble::kPaddingY + kSpacing + kMetaLineHeight;
}

bool UserMessageRow::isEditing() const {
    return m_editing.isEditing(messageID());
}

// The inline edit box, in place of the first line while editing. Made on the first edit: most
// questions are never edited, and a text editor with its buttons is most of a question's row.
void UserMessageRow::ensureEditBox() {
    if (m_editBox) {
        return;
    }
    m_editBox = new QWidget(this);
    m_editBox->setObjectName(QStringLiteral("editBox"));
    auto* editOuter = new QHBoxLayout(m_editBox);
    editOuter->setContentsMargins(0, 0, 0, 0);
    editOuter->addSpacerItem(new QSpacerItem(kMinLeadingSpace, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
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
    connect(m_editCancel, &QAbstractButton::clicked, this, &UserMessageRow::cancelEdit);
    connect(m_editSend, &QAbstractButton::clicked, this, &UserMessageRow::commitEdit);
    connect(m_editField, &QTextEdit::textChanged, this, [this] {
        m_editBuffer = m_editField->toPlainText();
        updateEditSendEnabled();
    });
    m_editBox->hide();
    updateEditSendEnabled();
}

void UserMessageRow::refresh() {
    if (m_bubble->text() != message().text()) {
        m_bubble->setText(message().text());
    }
    m_timestamp->setDate(message().createdAt);
    // Streaming: the pencil keeps its place but is invisible and inert.
    m_pencil->setInert(isStreaming());
    const int total = message().branchCount();
    if (total >= 2) {
        if (!m_navigator) {
            m_navigator = new BranchNavigator(message().activeBranchIndex, total, isStreaming(), m_metaLine);
            connect(m_navigator, &BranchNavigator::previousRequested, this,
                    &UserMessageRow::showPreviousBranch);
            connect(m_navigator, &BranchNavigator::nextRequested, this, &UserMessageRow::showNextBranch);
            m_metaLayout->insertWidget(1, m_navigator);
        }
        m_navigator->setState(message().activeBranchIndex, total, isStreaming());
    } else if (m_navigator) {
        delete m_navigator;
        m_navigator = nullptr;
    }
    updateEditSendEnabled();
}

void UserMessageRow::updateEditMode() {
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

void UserMessageRow::updateEditSendEnabled() {
    // Sending while an answer streams would be refused by the engine after the box has
    // closed, losing the text: the button waits for the answer to end instead.
    if (m_editSend) {
        m_editSend->setEnabled(!m_editBuffer.trimmed().isEmpty() && !isStreaming());
    }
}

void UserMessageRow::beginEdit() {
    m_editBuffer = message().text();
    ensureEditBox();
    m_editField->setPlainTextIfChanged(m_editBuffer);
    m_wasEditing = true; // the field already holds the buffer
    m_editing.setEditingID(message().id);
    updateEditMode();
}

void UserMessageRow::cancelEdit() {
    if (isEditing()) {
        m_editing.setEditingID(std::nullopt);
    }
}

void UserMessageRow::commitEdit() {
    if (!isEditing() || !m_editSend || !m_editSend->isEnabled()) {
        return;
    }
    const QString text = m_editBuffer;
    m_editing.setEditingID(std::nullopt);
    emit editCommitted(text);
}

void UserMessageRow::showPreviousBranch() {
    emit branchRequested(message().activeBranchIndex - 1);
}

void UserMessageRow::showNextBranch() {
    emit branchRequested(message().activeBranchIndex + 1);
}

void UserMessageRow::setHovering(bool hovering) {
    if (m_hovering == hovering) {
        return;
    }
    m_hovering = hovering;
    if (!m_timestamp) {
        return;
    }
    const qreal target = hovering ? 1.0 : kTimestampHiddenOpacity;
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

void UserMessageRow::enterEvent(QEnterEvent* event) {
    MessageRow::enterEvent(event);
    setHovering(true);
}

void UserMessageRow::leaveEvent(QEvent* event) {
    MessageRow::leaveEvent(event);
    setHovering(false);
}

bool UserMessageRow::eventFilter(QObject* watched, QEvent* event) {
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
        const bool commit = isEditCommitKey(key);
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
    return MessageRow::eventFilter(watched, event);
}

} // namespace quelm
