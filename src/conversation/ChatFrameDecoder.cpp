#include "conversation/ChatFrameDecoder.h"

#include "service/AnyJSON.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace quelm {

namespace {

// A frame key read with the decoding rules of the stream: a missing key or a null is
// absent; a value of the wrong JSON type spoils the whole line.
struct OptionalText {
    bool valid = true;
    std::optional<QString> value;
};

OptionalText optionalText(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    if (!value.isString()) {
        return {false, std::nullopt};
    }
    return {true, value.toString()};
}

// Display text of a tool's input or output: a string as it is, an array or object
// pretty-printed with sorted keys, anything else (absent included) empty.
QString displayText(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isArray() || value.isObject()) {
        return AnyJSON::decode(value).displayText();
    }
    return QString();
}

struct Frame {
    QString type;
    std::optional<QString> delta;
    std::optional<QString> toolCallId;
    std::optional<QString> toolName;
    QJsonValue input;
    QJsonValue output;
    std::optional<QString> errorText;
    bool hasData = false;
    std::optional<QString> summary;
    std::optional<QString> suggestion;
};

std::optional<Frame> parseFrame(QByteArrayView json) {
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Frame frame;
    const QJsonValue type = object.value(QLatin1StringView("type"));
    if (!type.isString()) {
        return std::nullopt;
    }
    frame.type = type.toString();

    auto read = [&object](QLatin1StringView key, std::optional<QString>& into) {
        OptionalText text = optionalText(object, key);
        into = std::move(text.value);
        return text.valid;
    };
    if (!read(QLatin1StringView("delta"), frame.delta) ||
        !read(QLatin1StringView("toolCallId"), frame.toolCallId) ||
        !read(QLatin1StringView("toolName"), frame.toolName) ||
        !read(QLatin1StringView("errorText"), frame.errorText)) {
        return std::nullopt;
    }
    frame.input = object.value(QLatin1StringView("input"));
    frame.output = object.value(QLatin1StringView("output"));

    const QJsonValue data = object.value(QLatin1StringView("data"));
    if (!data.isUndefined() && !data.isNull()) {
        if (!data.isObject()) {
            return std::nullopt;
        }
        const QJsonObject payload = data.toObject();
        OptionalText summary = optionalText(payload, QLatin1StringView("summary"));
        OptionalText suggestion = optionalText(payload, QLatin1StringView("suggestion"));
        if (!summary.valid || !suggestion.valid) {
            return std::nullopt;
        }
        frame.hasData = true;
        frame.summary = std::move(summary.value);
        frame.suggestion = std::move(suggestion.value);
    }
    return frame;
}

std::optional<ChatStreamEvent> eventFor(Frame& frame) {
    const QString& type = frame.type;
    if (type == QLatin1StringView("text-delta")) {
        if (frame.delta) {
            return ChatStreamEvent::textDelta(std::move(*frame.delta));
        }
    } else if (type == QLatin1StringView("tool-input-start")) {
        if (frame.toolCallId && frame.toolName) {
            return ChatStreamEvent::toolStart(std::move(*frame.toolCallId), std::move(*frame.toolName));
        }
    } else if (type == QLatin1StringView("tool-input-available")) {
        if (frame.toolCallId) {
            return ChatStreamEvent::toolInput(std::move(*frame.toolCallId), displayText(frame.input));
        }
    } else if (type == QLatin1StringView("tool-output-available")) {
        if (frame.toolCallId) {
            return ChatStreamEvent::toolOutput(std::move(*frame.toolCallId), displayText(frame.output));
        }
    } else if (type == QLatin1StringView("tool-output-error")) {
        if (frame.toolCallId) {
            return ChatStreamEvent::toolError(std::move(*frame.toolCallId),
                                              frame.errorText.value_or(QStringLiteral("tool error")));
        }
    } else if (type == QLatin1StringView("data-agent_progress")) {
        if (frame.hasData && frame.summary && !frame.summary->isEmpty()) {
            return ChatStreamEvent::agentProgress(std::move(*frame.summary));
        }
    } else if (type == QLatin1StringView("data-prompt_suggestion")) {
        if (frame.hasData && frame.suggestion && !frame.suggestion->isEmpty()) {
            return ChatStreamEvent::promptSuggestion(std::move(*frame.suggestion));
        }
    } else if (type == QLatin1StringView("finish")) {
        return ChatStreamEvent::finish();
    } else if (type == QLatin1StringView("error")) {
        return ChatStreamEvent::error(frame.errorText.value_or(QStringLiteral("stream error")));
    }
    return std::nullopt;
}

} // namespace

std::optional<ChatStreamEvent> ChatFrameDecoder::decode(QByteArrayView line) const {
    static constexpr QByteArrayView prefix("data: ");
    if (line.startsWith(prefix)) {
        line = line.sliced(prefix.size());
    }
    if (line.isEmpty()) {
        return std::nullopt;
    }
    std::optional<Frame> frame;
    if (line.isValidUtf8()) {
        frame = parseFrame(line);
    } else {
        // Lines are text: bytes that are not UTF-8 become U+FFFD, as any text reader would.
        const QByteArray repaired = QString::fromUtf8(line).toUtf8();
        frame = parseFrame(repaired);
    }
    if (!frame) {
        return std::nullopt;
    }
    return eventFor(*frame);
}

} // namespace quelm
