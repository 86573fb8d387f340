#include "chat/AssistantMessageRow.h"

#include "chat/AssistantActionsRow.h"
#include "chat/AssistantAvatar.h"
#include "chat/AssistantPartsView.h"
#include "chat/StreamingFade.h"
#include "chat/ToolGroupRow.h"
#include "ui/FocusHandOff.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quelm {

namespace {
// Between the avatar and the answer.
constexpr int kAvatarGap = 12;
// Between the answer's parts and the actions under them.
constexpr int kColumnSpacing = 8;
// What a rendered line takes beyond the font's line spacing (the blocks' margins spread over
// their lines), as it usually measures.
constexpr int kLineExtra = 4;
} // namespace

int AssistantMessageRow::estimateHeight(const ChatMessage& message, int width, const TextMeasures& measures) {
    int tools = 0;
    const int lines =
        estimatedLines(message, std::max(80, width - AssistantAvatar::kSize - kAvatarGap), measures, &tools);
    return lines * (measures.lineSpacing + kLineExtra) + ToolGroupRow::estimateHeight(tools) + kColumnSpacing +
           AssistantActionsRow::kButtonSize;
}

AssistantMessageRow::AssistantMessageRow(const ChatMessage& message, bool isLast, bool isStreaming,
                                         const ChatServices& services, RowScreen* screen, QWidget* parent)
    : MessageRow(message, isLast, isStreaming, parent)
    , m_services(services) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kAvatarGap);
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->addWidget(new AssistantAvatar(this), 0, Qt::AlignTop);
    m_column = new QVBoxLayout;
    m_column->setSpacing(kColumnSpacing);
    m_parts = new AssistantPartsView(m_services.media, this);
    m_column->addWidget(m_parts);
    m_fade = new StreamingFade(m_parts, screen, this);
    m_fade->hide();
    row->addLayout(m_column, 1);
    refresh();
}

bool AssistantMessageRow::isFadingBottom() const {
    return m_fade && !m_fade->isHidden();
}

void AssistantMessageRow::refresh() {
    const bool streamingHere = isLast() && isStreaming();
    // The list hands a streaming answer's growth on once a frame.
    m_parts->setParts(message().parts, streamingHere);
    m_fade->setVisible(streamingHere && !message().parts.isEmpty());
    if (message().parts.isEmpty()) {
        FocusHandOff::handOff({m_actionsRow}, this);
        delete m_actionsRow;
        m_actionsRow = nullptr;
    } else if (!m_actionsRow) {
        rebuildActionsRow();
    } else {
        m_actionsRow->setMessage(message());
        m_actionsRow->setIsLast(isLast());
        m_actionsRow->setIsStreaming(isStreaming());
    }
}

void AssistantMessageRow::rebuildActionsRow() {
    delete m_actionsRow;
    m_actionsRow = new AssistantActionsRow(
        message(), [this] { return message().text(); }, isLast(), isStreaming(),
        m_services.votes.vote(message().id), m_services.ticker, this);
    connect(m_actionsRow, &AssistantActionsRow::regenerateRequested, this,
            &AssistantMessageRow::regenerateRequested);
    connect(m_actionsRow, &AssistantActionsRow::continueRequested, this,
            &AssistantMessageRow::continueRequested);
    connect(m_actionsRow, &AssistantActionsRow::voteChosen, this, &AssistantMessageRow::submitFeedback);
    m_column->addWidget(m_actionsRow);
}

void AssistantMessageRow::submitFeedback(FeedbackVote vote) {
    m_services.votes.setVote(vote, message().id);
    ++m_voteRevision;
    // The clicked button belongs to the strip being replaced: let its click finish first.
    QString focusedButton;
    if (m_actionsRow) {
        QWidget* focused = window()->focusWidget();
        if (focused && m_actionsRow->isAncestorOf(focused)) {
            focusedButton = focused->objectName();
        }
    }
    QWidget* old = m_actionsRow;
    m_actionsRow = nullptr;
    rebuildActionsRow();
    // A vote cast from the keyboard keeps the keyboard on the same button of the new strip;
    // left to Qt it would pass to the control after the old one.
    if (!focusedButton.isEmpty() && m_actionsRow) {
        m_actionsRow->show();
        if (auto* same = m_actionsRow->findChild<QWidget*>(focusedButton)) {
            same->setFocus(Qt::OtherFocusReason);
        }
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

} // namespace quelm
