#pragma once

#include "chat/FeedbackVoteStore.h"
#include "conversation/ChatMessage.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace quelm {

class SymbolButton;
class TimestampLabel;
class TimestampTicker;

// The strip under an assistant answer: copy, good / bad response, regenerate and continue
// (last message, no answer streaming) and the timestamp. Nearly invisible until the pointer
// is over it or the message carries a vote, drawn by its buttons and timestamp at that
// opacity (an opacity effect would render every answer's strip off screen on each repaint).
// Stores nothing: a vote is announced (voteChosen) for the owner to keep.
class AssistantActionsRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopyFlashMs = 1200;
    // The buttons' size, and with it the strip's height.
    static constexpr int kButtonSize = 22;

    // text: the answer's text as it is when copied. The strip keeps none of it: an answer
    // streaming in grows at every delta, and a copy held here would make it be copied whole.
    AssistantActionsRow(const ChatMessage& message, std::function<QString()> text, bool isLast,
                        bool isStreaming, FeedbackVote currentVote, TimestampTicker& ticker,
                        QWidget* parent = nullptr);

    void setMessage(const ChatMessage& message);
    void setIsLast(bool isLast);
    void setIsStreaming(bool isStreaming);

    FeedbackVote currentVote() const { return m_vote; }
    bool isCopiedFlash() const { return m_copiedFlash; }
    // The strip's drawn opacity once its fade has settled.
    qreal targetOpacity() const;
    // The opacity the strip is drawn with now.
    qreal contentOpacity() const { return m_opacity; }

    SymbolButton* copyButton() const { return m_copy; }
    SymbolButton* upButton() const { return m_up; }
    SymbolButton* downButton() const { return m_down; }
    SymbolButton* regenerateButton() const { return m_regenerate; }
    SymbolButton* continueButton() const { return m_continue; }

signals:
    void regenerateRequested();
    void continueRequested();
    // The vote the user gave (None: the one they had given taken back).
    void voteChosen(FeedbackVote vote);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void copyMessage();
    void toggleVote(FeedbackVote vote);
    void setHovering(bool hovering);
    void updateButtons();
    void updateOpacity(bool animated);
    void applyOpacity(qreal opacity);

    std::function<QString()> m_text;
    bool m_isLast;
    bool m_isStreaming;
    FeedbackVote m_vote;
    bool m_hovering = false;
    bool m_copiedFlash = false;

    SymbolButton* m_copy = nullptr;
    SymbolButton* m_up = nullptr;
    SymbolButton* m_down = nullptr;
    SymbolButton* m_regenerate = nullptr;
    SymbolButton* m_continue = nullptr;
    TimestampLabel* m_timestamp = nullptr;
    qreal m_opacity = 1.0;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace quelm
