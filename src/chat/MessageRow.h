#pragma once

#include "conversation/ChatMessage.h"

#include <QWidget>

class QFont;

namespace quelm {

// One message of the transcript as a row of the chat screen's list: a question
// (UserMessageRow) or an answer (AssistantMessageRow). The list hands it new values of its
// message and tells it whether it is the last one and whether an answer is streaming; changes
// leave the row only through the actions it was given.
class MessageRow : public QWidget {
    Q_OBJECT
public:
    // What a row's height estimate needs of the messages' text font. A conversation being
    // opened asks for thousands of estimates, and measuring a font costs more than one of them:
    // the caller measures it once per font.
    struct TextMeasures {
        int lineSpacing = 0;
        int charWidth = 1;
        static TextMeasures of(const QFont& font);
    };

    QUuid messageID() const { return m_message.id; }
    const ChatMessage& message() const { return m_message; }
    // A new value of the same message (streamed text, a new version).
    void setMessage(const ChatMessage& message);
    void setIsLast(bool isLast);
    void setIsStreaming(bool isStreaming);
    // Whether the row holds an open edit box, which must outlive a scroll away from it.
    virtual bool isEditing() const { return false; }

protected:
    MessageRow(const ChatMessage& message, bool isLast, bool isStreaming, QWidget* parent);
    bool isLast() const { return m_isLast; }
    bool isStreaming() const { return m_isStreaming; }
    // The lines of the message's texts wrapped in `textWidth` (at least one), and how many tool
    // calls it holds: what the rows' estimates are made of.
    static int estimatedLines(const ChatMessage& message, int textWidth, const TextMeasures& measures,
                              int* tools = nullptr);
    // Shows the message, the last-row and the streaming state as they are now.
    virtual void refresh() = 0;
    void hideEvent(QHideEvent* event) override;

private:
    void takeGrowth(const ChatMessage& message);
    static bool appendedTo(const QString& before, const QString& after);

    ChatMessage m_message;
    bool m_isLast;
    bool m_isStreaming;
};

} // namespace quelm
