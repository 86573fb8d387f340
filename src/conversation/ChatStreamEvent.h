#pragma once

#include <QString>

namespace quelm {

// One event of a streamed answer. The payload fields that a kind does not use stay empty;
// read them through the accessors named after the payload.
class ChatStreamEvent {
public:
    enum class Kind {
        TextDelta,        // text: a piece of answer text to append
        ToolStart,        // id, name: a tool call began
        ToolInput,        // id, inputJSON: the call's input as display text
        ToolOutput,       // id, outputJSON: the call finished with this output
        ToolError,        // id, message: the call failed
        AgentProgress,    // text: the agent's current progress note
        PromptSuggestion, // text: a suggested next prompt
        Error,            // text: the service reports that the answer failed
        Finish,           // the answer is complete
    };

    static ChatStreamEvent textDelta(QString text);
    static ChatStreamEvent toolStart(QString id, QString name);
    static ChatStreamEvent toolInput(QString id, QString inputJSON);
    static ChatStreamEvent toolOutput(QString id, QString outputJSON);
    static ChatStreamEvent toolError(QString id, QString message);
    static ChatStreamEvent agentProgress(QString summary);
    static ChatStreamEvent promptSuggestion(QString suggestion);
    static ChatStreamEvent error(QString text);
    static ChatStreamEvent finish();

    Kind kind() const { return m_kind; }

    // The call id of the four tool events.
    const QString& id() const { return m_id; }
    // The text of TextDelta, AgentProgress, PromptSuggestion and Error.
    const QString& text() const { return m_value; }
    const QString& name() const { return m_value; }       // ToolStart
    const QString& inputJSON() const { return m_value; }  // ToolInput
    const QString& outputJSON() const { return m_value; } // ToolOutput
    const QString& message() const { return m_value; }    // ToolError

    bool operator==(const ChatStreamEvent& other) const = default;

    // A one-line rendering for diagnostics in tests, e.g. toolStart("c1", "search").
    QString debugText() const;

private:
    ChatStreamEvent(Kind kind, QString id, QString value);

    Kind m_kind = Kind::Finish;
    QString m_id;
    QString m_value;
};

} // namespace quelm
