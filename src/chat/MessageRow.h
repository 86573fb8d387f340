#pragma once

#include "chat/ChatServices.h"
#include "chat/FeedbackVoteStore.h"
#include "conversation/ChatMessage.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;
class QHBoxLayout;
class QVBoxLayout;

namespace quelm {

class AssistantActionsRow;
class AssistantAvatar;
class AssistantPartsView;
class AutoGrowTextEdit;
class BranchNavigator;
class EditSession;
class RowScreen;
class StreamingFade;
class TextButton;
class TimestampLabel;
class UserBubble;
class UserBubbleHoverEdit;

// One message of the transcript: the user's bubble (with the pencil, the inline edit box and
// the version switcher) or the assistant's answer with its actions strip. Changes leave the
// row only through the actions the list hands in.
class MessageRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onRegenerate;
        std::function<void()> onContinue;
        std::function<void(QString)> onEdit;
        std::function<void(int)> onSwitchBranch;
    };

    // screen: the one the row is on, whose background its fading parts draw; none off a screen.
    MessageRow(const ChatMessage& message, bool isLast, bool isStreaming, EditSession& editing,
               Actions actions, const ChatServices& services, RowScreen* screen, QWidget* parent = nullptr);

    QUuid messageID() const { return m_message.id; }
    const ChatMessage& message() const { return m_message; }
    bool isUser() const { return !m_message.isAssistant(); }
    // A new value of the same message (streamed text, a new version).
    void setMessage(const ChatMessage& message);
    void setIsLast(bool isLast);
    void setIsStreaming(bool isStreaming);

    bool isEditing() const;
    QString editBuffer() const { return m_editBuffer; }
    int voteRevision() const { return m_voteRevision; }
    bool isFadingBottom() const;

    void beginEdit();
    void cancelEdit();
    void commitEdit();
    void showPreviousBranch();
    void showNextBranch();
    void submitFeedback(FeedbackVote vote);

    // Parts of the row for tests and the list.
    UserBubble* bubble() const { return m_bubble; }
    UserBubbleHoverEdit* pencil() const { return m_pencil; }
    BranchNavigator* branchNavigator() const { return m_navigator; }
    TimestampLabel* timestamp() const { return m_timestamp; }
    // The edit box's parts; none until the row's question is first edited.
    AutoGrowTextEdit* editField() const { return m_editField; }
    TextButton* editSendButton() const { return m_editSend; }
    TextButton* editCancelButton() const { return m_editCancel; }
    AssistantPartsView* partsView() const { return m_parts; }
    AssistantActionsRow* actionsRow() const { return m_actions; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUser();
    void ensureEditBox();
    void buildAssistant();
    void updateUser();
    void updateAssistant();
    void updateEditMode();
    void updateEditSendEnabled();
    void rebuildActionsRow();
    void setHovering(bool hovering);

    ChatMessage m_message;
    bool m_isLast;
    bool m_isStreaming;
    EditSession& m_editing;
    Actions m_callbacks;
    ChatServices m_services;
    RowScreen* m_screen;

    QString m_editBuffer;
    int m_voteRevision = 0;
    bool m_hovering = false;
    bool m_wasEditing = false;

    // user side
    QWidget* m_viewLine = nullptr;
    UserBubbleHoverEdit* m_pencil = nullptr;
    UserBubble* m_bubble = nullptr;
    QWidget* m_metaLine = nullptr;
    QHBoxLayout* m_metaLayout = nullptr;
    BranchNavigator* m_navigator = nullptr;
    TimestampLabel* m_timestamp = nullptr;
    QVariantAnimation* m_timestampFade = nullptr;
    QWidget* m_editBox = nullptr;
    QWidget* m_editFrame = nullptr;
    AutoGrowTextEdit* m_editField = nullptr;
    TextButton* m_editCancel = nullptr;
    TextButton* m_editSend = nullptr;

    // assistant side
    QVBoxLayout* m_assistantColumn = nullptr;
    AssistantPartsView* m_parts = nullptr;
    StreamingFade* m_fade = nullptr;
    AssistantActionsRow* m_actions = nullptr;
};

} // namespace quelm
