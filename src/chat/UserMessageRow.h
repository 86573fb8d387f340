#pragma once

#include "chat/ChatServices.h"
#include "chat/MessageRow.h"

#include <functional>

class QHBoxLayout;
class QVariantAnimation;

namespace quelm {

class AutoGrowTextEdit;
class BranchNavigator;
class EditSession;
class TextButton;
class TimestampLabel;
class UserBubble;
class UserBubbleHoverEdit;

// The user's question: the bubble with the pencil beside it, the inline edit box in its place
// while it is edited, and the version switcher and timestamp under it.
class UserMessageRow : public MessageRow {
    Q_OBJECT
public:
    UserMessageRow(const ChatMessage& message, bool isLast, bool isStreaming, EditSession& editing,
                   const ChatServices& services, QWidget* parent = nullptr);

    // The row's height at `width` before it is built, from its layout and the text's length.
    static int estimateHeight(const ChatMessage& message, int width, const TextMeasures& measures);

    bool isEditing() const override;
    QString editBuffer() const { return m_editBuffer; }

    void beginEdit();
    void cancelEdit();
    void commitEdit();
    void showPreviousBranch();
    void showNextBranch();

    // Parts of the row for tests.
    UserBubble* bubble() const { return m_bubble; }
    UserBubbleHoverEdit* pencil() const { return m_pencil; }
    BranchNavigator* branchNavigator() const { return m_navigator; }
    TimestampLabel* timestamp() const { return m_timestamp; }
    // The edit box's parts; none until the row's question is first edited.
    AutoGrowTextEdit* editField() const { return m_editField; }
    TextButton* editSendButton() const { return m_editSend; }
    TextButton* editCancelButton() const { return m_editCancel; }

signals:
    // The edited question, as typed, is to be sent in place of the shown one.
    void editCommitted(const QString& text);
    // The version at index is to be shown.
    void branchRequested(int index);

protected:
    void refresh() override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureEditBox();
    void updateEditMode();
    void updateEditSendEnabled();
    void setHovering(bool hovering);

    EditSession& m_editing;
    ChatServices m_services;

    QString m_editBuffer;
    bool m_hovering = false;
    bool m_wasEditing = false;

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
};

} // namespace quelm
