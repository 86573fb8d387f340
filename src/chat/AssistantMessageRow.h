#pragma once

#include "chat/ChatServices.h"
#include "chat/FeedbackVoteStore.h"
#include "chat/MessageRow.h"

class QVBoxLayout;

namespace quelm {

class AssistantActionsRow;
class AssistantPartsView;
class RowScreen;
class StreamingFade;

// The assistant's answer: the avatar beside its parts, the bottom of an answer still streaming
// in fading out, and the actions strip under it once it has content.
class AssistantMessageRow : public MessageRow {
    Q_OBJECT
public:
    // screen: the one the row is on, whose background the fade draws; none off a screen.
    AssistantMessageRow(const ChatMessage& message, bool isLast, bool isStreaming,
                        const ChatServices& services, RowScreen* screen, QWidget* parent = nullptr);

    // The row's height at `width` before it is built, from its layout and the text's length.
    static int estimateHeight(const ChatMessage& message, int width, const TextMeasures& measures);

    int voteRevision() const { return m_voteRevision; }
    bool isFadingBottom() const;
    void submitFeedback(FeedbackVote vote);

    // Parts of the row for tests and the list.
    AssistantPartsView* partsView() const { return m_parts; }
    AssistantActionsRow* actionsRow() const { return m_actionsRow; }

signals:
    // The actions strip's Regenerate and Continue.
    void regenerateRequested();
    void continueRequested();

protected:
    void refresh() override;

private:
    void rebuildActionsRow();

    ChatServices m_services;
    int m_voteRevision = 0;

    QVBoxLayout* m_column = nullptr;
    AssistantPartsView* m_parts = nullptr;
    StreamingFade* m_fade = nullptr;
    AssistantActionsRow* m_actionsRow = nullptr;
};

} // namespace quelm
