/*
 * Builds the strip of copy, vote, regenerate and continue buttons with a timestamp under an
 * assistant answer, and keeps its symbols, colours, visibility and opacity in step with its state.
 * Clicks become signals (regenerateRequested, continueRequested, voteChosen) or a clipboard copy.
 * updateButtons redraws the buttons from m_vote, m_copiedFlash, m_isLast and m_isStreaming, while
 * updateOpacity fades the strip between faint and opaque as the pointer enters or leaves. The vote
 * is set only at construction: choosing one just emits voteChosen, so the shown vote changes when
 * the owner builds a new strip.
 */
#include "chat/AssistantActionsRow.h"

#include "chat/TimestampLabel.h"
#include "ui/FocusHandOff.h"
#include "ui/Motion.h"
#include "ui/Style.h"
#include "ui/SymbolButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace quelm {

namespace {

// The faint level targetOpacity returns when the pointer is away and no vote is held.
constexpr qreal kActionsHiddenOpacity = 0.001;

// Each button gets an object name, so a replacement strip can find the matching button by name and
// give it focus.
SymbolButton* actionButton(const QString& symbol, const QString& help, const QString& label, const char* name,
                           QWidget* parent) {
    auto* button = new SymbolButton(symbol, 11, AssistantActionsRow::kButtonSize, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(help);
    button->setAccessibleName(label);
    return button;
}

} // namespace

AssistantActionsRow::AssistantActionsRow(const ChatMessage& message, std::function<QString()> text,
                                         bool isLast, bool isStreaming, FeedbackVote currentVote,
                                         TimestampTicker& ticker, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_isLast(isLast)
    , m_isStreaming(isStreaming)
    , m_vote(currentVote) {
    setObjectName(QStringLiteral("assistantActionsRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_copy =
        actionButton(QStringLiteral("doc.on.doc"), tr("Copy message"), tr("Copy"), "copyMessageButton", this);
    m_up = actionButton(QStringLiteral("hand.thumbsup"), tr("Good response"), tr("Good response"),
                        "goodResponseButton", this);
    m_down = actionButton(QStringLiteral("hand.thumbsdown"), tr("Bad response"), tr("Bad response"),
                          "badResponseButton", this);
    m_regenerate = actionButton(QStringLiteral("arrow.clockwise"), tr("Regenerate response"),
                                tr("Regenerate"), "regenerateButton", this);
    m_continue = actionButton(QStringLiteral("arrow.forward.to.line"), tr("Continue generating"),
                              tr("Continue"), "continueButton", this);
    // Uses the caller's ticker and starts at the message's creation time; setMessage resets it
    // only when that time differs.
    m_timestamp = new TimestampLabel(ticker, message.createdAt, this);
    for (QWidget* w :
         {static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_up), static_cast<QWidget*>(m_down),
          static_cast<QWidget*>(m_regenerate), static_cast<QWidget*>(m_continue)}) {
        layout->addWidget(w, 0, Qt::AlignVCenter);
    }
    layout->addSpacing(6);
    layout->addWidget(m_timestamp, 0, Qt::AlignVCenter);
    // The stretch keeps the buttons and timestamp packed at the left edge.
    layout->addStretch(1);

    connect(m_copy, &QAbstractButton::clicked, this, &AssistantActionsRow::copyMessage);
    connect(m_up, &QAbstractButton::clicked, this, [this] { toggleVote(FeedbackVote::Up); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { toggleVote(FeedbackVote::Down); });
    connect(m_regenerate, &QAbstractButton::clicked, this, &AssistantActionsRow::regenerateRequested);
    connect(m_continue, &QAbstractButton::clicked, this, &AssistantActionsRow::continueRequested);

    m_fade = new QVariantAnimation(this);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyOpacity(v.toReal()); });
    // The initial opacity is applied without animation, so a new strip starts at its target:
    // opaque at once when the message already carries a vote.
    updateButtons();
    updateOpacity(false);
}

void AssistantActionsRow::setMessage(const ChatMessage& message) {
    // A streamed answer sets its message at every delta; its date stays.
    if (m_timestamp->date() != message.createdAt) {
        m_timestamp->setDate(message.createdAt);
    }
}

void AssistantActionsRow::setIsLast(bool isLast) {
    if (m_isLast != isLast) {
        m_isLast = isLast;
        updateButtons();
    }
}

void AssistantActionsRow::setIsStreaming(bool isStreaming) {
    if (m_isStreaming != isStreaming) {
        m_isStreaming = isStreaming;
        updateButtons();
    }
}

qreal AssistantActionsRow::targetOpacity() const {
    // A held vote keeps the strip opaque, so the filled thumb stays visible after the pointer
    // leaves.
    return m_hovering || m_vote != FeedbackVote::None ? 1.0 : kActionsHiddenOpacity;
}

void AssistantActionsRow::copyMessage() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_text());
    // The copy button shows a checkmark for kCopyFlashMs (1200 ms), then its normal symbol.
    m_copiedFlash = true;
    updateButtons();
    // Each click has its own timer; the first one to end restores the symbol.
    QTimer::singleShot(kCopyFlashMs, this, [this] {
        m_copiedFlash = false;
        updateButtons();
    });
}

void AssistantActionsRow::toggleVote(FeedbackVote vote) {
    // Clicking the held vote takes it back: with Up held, Up emits None and Down emits Down.
    emit voteChosen(m_vote == vote ? FeedbackVote::None : vote);
}

void AssistantActionsRow::updateButtons() {
    m_copy->setSymbol(m_copiedFlash ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    m_copy->setSymbolColor(Style::secondary());
    const bool up = m_vote == FeedbackVote::Up;
    const bool down = m_vote == FeedbackVote::Down;
    m_up->setSymbol(up ? QStringLiteral("hand.thumbsup.fill") : QStringLiteral("hand.thumbsup"));
    m_up->setSymbolColor(up ? Style::accentColor() : Style::secondary());
    m_down->setSymbol(down ? QStringLiteral("hand.thumbsdown.fill") : QStringLiteral("hand.thumbsdown"));
    m_down->setSymbolColor(down ? Style::accentColor() : Style::secondary());
    // Regenerate and continue show only under the last answer, and only once no answer is
    // streaming.
    const bool extra = m_isLast && !m_isStreaming;
    if (!extra) {
        // Pressed from the keyboard, either starts an answer and both go: the keyboard goes where
        // the transcript sends it (the composer), not to the strip's vote beside them, which the
        // next Space would record, nor to whatever control of the window comes next.
        FocusHandOff::handOffToFallback({m_regenerate, m_continue}, this);
    }
    m_regenerate->setVisible(extra);
    m_continue->setVisible(extra);
    m_regenerate->setSymbolColor(Style::secondary());
    m_continue->setSymbolColor(Style::secondary());
}

void AssistantActionsRow::setHovering(bool hovering) {
    if (m_hovering != hovering) {
        m_hovering = hovering;
        updateOpacity(true);
    }
}

void AssistantActionsRow::updateOpacity(bool animated) {
    const qreal target = targetOpacity();
    // Stopping first lets a new fade start from m_opacity, the last value applied, so reversing
    // direction mid-fade does not jump.
    m_fade->stop();
    // A duration of 0, whether asked for or returned, sets the target at once.
    const int duration = animated ? Motion::duration(Motion::kHoverFade) : 0;
    if (duration <= 0) {
        applyOpacity(target);
        return;
    }
    m_fade->setDuration(duration);
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(target);
    m_fade->start();
}

void AssistantActionsRow::applyOpacity(qreal opacity) {
    m_opacity = opacity;
    // The hidden regenerate and continue buttons get the level too, so they match when shown
    // later.
    for (SymbolButton* button : {m_copy, m_up, m_down, m_regenerate, m_continue}) {
        button->setContentOpacity(opacity);
    }
    m_timestamp->setContentOpacity(opacity);
}

void AssistantActionsRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Entering and leaving animate the fade; setHovering ignores repeats.
    setHovering(true);
}

void AssistantActionsRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

} // namespace quelm
