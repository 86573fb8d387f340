/*
 * Builds each kind of stream event by routing its payload into one shared pair of fields, a call
 * id and a value, and renders events as one line of text for test diagnostics. Kinds without a
 * call id leave it empty, and finish leaves both fields empty. The defaulted equality therefore
 * compares two events of one kind by their payload alone.
 */
#include "conversation/ChatStreamEvent.h"

namespace quelm {

// Private, so an event only comes from the factories below, and each kind's payload sits in the
// field that its accessors read.
ChatStreamEvent::ChatStreamEvent(Kind kind, QString id, QString value)
    : m_kind(kind)
    , m_id(std::move(id))
    , m_value(std::move(value)) {}

ChatStreamEvent ChatStreamEvent::textDelta(QString text) {
    return ChatStreamEvent(Kind::TextDelta, {}, std::move(text));
}

ChatStreamEvent ChatStreamEvent::toolStart(QString id, QString name) {
    return ChatStreamEvent(Kind::ToolStart, std::move(id), std::move(name));
}

ChatStreamEvent ChatStreamEvent::toolInput(QString id, QString inputJSON) {
    return ChatStreamEvent(Kind::ToolInput, std::move(id), std::move(inputJSON));
}

ChatStreamEvent ChatStreamEvent::toolOutput(QString id, QString outputJSON) {
    return ChatStreamEvent(Kind::ToolOutput, std::move(id), std::move(outputJSON));
}

ChatStreamEvent ChatStreamEvent::toolError(QString id, QString message) {
    return ChatStreamEvent(Kind::ToolError, std::move(id), std::move(message));
}

ChatStreamEvent ChatStreamEvent::agentProgress(QString summary) {
    return ChatStreamEvent(Kind::AgentProgress, {}, std::move(summary));
}

ChatStreamEvent ChatStreamEvent::promptSuggestion(QString suggestion) {
    return ChatStreamEvent(Kind::PromptSuggestion, {}, std::move(suggestion));
}

ChatStreamEvent ChatStreamEvent::error(QString text) {
    return ChatStreamEvent(Kind::Error, {}, std::move(text));
}

ChatStreamEvent ChatStreamEvent::finish() {
    return ChatStreamEvent(Kind::Finish, {}, {});
}

QString ChatStreamEvent::debugText() const {
    auto quoted = [](const QString& s) {
        QString out = s;
        out.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        return QLatin1Char('"') + out + QLatin1Char('"');
    };
    switch (m_kind) {
    case Kind::TextDelta:
        return QLatin1String("textDelta(") + quoted(m_value) + QLatin1Char(')');
    case Kind::ToolStart:
        return QLatin1String("toolStart(") + quoted(m_id) + QLatin1String(", ") + quoted(m_value) +
               QLatin1Char(')');
    case Kind::ToolInput:
        return QLatin1String("toolInput(") + quoted(m_id) + QLatin1String(", ") + quoted(m_value) +
               QLatin1Char(')');
    case Kind::ToolOutput:
        return QLatin1String("toolOutput(") + quoted(m_id) + QLatin1String(", ") + quoted(m_value) +
               QLatin1Char(')');
    case Kind::ToolError:
        return QLatin1String("toolError(") + quoted(m_id) + QLatin1String(", ") + quoted(m_value) +
               QLatin1Char(')');
    case Kind::AgentProgress:
        return QLatin1String("agentProgress(") + quoted(m_value) + QLatin1Char(')');
    case Kind::PromptSuggestion:
        return QLatin1String("promptSuggestion(") + quoted(m_value) + QLatin1Char(')');
    case Kind::Error:
        return QLatin1String("error(") + quoted(m_value) + QLatin1Char(')');
    // Finish leaves the switch and reaches the return below, as does any value outside the listed
    // kinds.
    case Kind::Finish:
        break;
    }
    return QStringLiteral("finish");
}

} // namespace quelm
