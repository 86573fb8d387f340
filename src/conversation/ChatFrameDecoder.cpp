#include "conversation/ChatFrameDecoder.h"

#include "service/json/AnyJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <utility>

namespace quelm {

namespace {

enum class FrameType {
    TextDelta,
    ToolInputStart,
    ToolInputAvailable,
    ToolOutputAvailable,
    ToolOutputError,
    AgentProgress,
    PromptSuggestion,
    Finish,
    Error,
    Other
};

// Types compare exactly, byte for byte.
FrameType frameTypeOf(QByteArrayView type) {
    static constexpr std::pair<QByteArrayView, FrameType> types[] = {
        {"text-delta", FrameType::TextDelta},
        {"tool-input-start", FrameType::ToolInputStart},
        {"tool-input-available", FrameType::ToolInputAvailable},
        {"tool-output-available", FrameType::ToolOutputAvailable},
        {"tool-output-error", FrameType::ToolOutputError},
        {"data-agent_progress", FrameType::AgentProgress},
        {"data-prompt_suggestion", FrameType::PromptSuggestion},
        {"finish", FrameType::Finish},
        {"error", FrameType::Error},
    };
    for (const auto& [name, value] : types) {
        if (type == name) {
            return value;
        }
    }
    return FrameType::Other;
}

// One frame as read: absent keys and nulls stay empty optionals.
struct Frame {
    FrameType type = FrameType::Other;
    std::optional<QString> delta;
    std::optional<QString> toolCallId;
    std::optional<QString> toolName;
    std::optional<QString> errorText;
    QString inputText; // display text of "input"
    QString outputText;
    bool hasData = false;
    std::optional<QString> summary;
    std::optional<QString> suggestion;
};

// Display text of a tool's input or output: a string as it is, an array or object
// pretty-printed with sorted keys, anything else empty.
QString displayText(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isArray() || value.isObject()) {
        return AnyJSON::decode(value).displayText();
    }
    return QString();
}

// Reads one frame line as strict JSON in a single pass, without building a document:
// only the values the frame needs are turned into strings. A line that is not exactly one
// JSON object, or whose known keys hold values of the wrong type, gives nothing. Nested
// tool values are checked here and then handed whole to the general parser.
class FrameReader {
public:
    explicit FrameReader(QByteArrayView json)
        : m_at(json.data())
        , m_end(json.data() + json.size()) {}

    std::optional<Frame> read() {
        Frame frame;
        skipSpace();
        if (!readFrameObject(frame)) {
            return std::nullopt;
        }
        skipSpace();
        if (m_at != m_end) {
            return std::nullopt;
        }
        return frame;
    }

private:
    enum Field {
        Type,
        Delta,
        ToolCallId,
        ToolName,
        ErrorText,
        Input,
        Output,
        Data,
        DataSummary,
        DataSuggestion
    };
    // Nesting deeper than this is refused rather than followed.
    static constexpr int MaxDepth = 512;

    static int fieldOf(QByteArrayView key) {
        static constexpr std::pair<QByteArrayView, Field> fields[] = {
            {"type", Type},           {"delta", Delta}, {"toolCallId", ToolCallId}, {"toolName", ToolName},
            {"errorText", ErrorText}, {"input", Input}, {"output", Output},         {"data", Data},
        };
        for (const auto& [name, field] : fields) {
            if (key == name) {
                return field;
            }
        }
        return -1;
    }

    static int dataFieldOf(QByteArrayView key) {
        if (key == QByteArrayView("summary")) {
            return DataSummary;
        }
        if (key == QByteArrayView("suggestion")) {
            return DataSuggestion;
        }
        return -1;
    }

    // Walks the members of an object; onMember(key) reads each value. A repeated key counts
    // with its last value, like any JSON object.
    template <typename OnMember> bool readMembers(OnMember&& onMember) {
        if (!take('{')) {
            return false;
        }
        skipSpace();
        if (take('}')) {
            return true;
        }
        while (true) {
            QByteArray keyStorage;
            QByteArrayView key;
            if (!readKey(key, keyStorage)) {
                return false;
            }
            skipSpace();
            if (!take(':')) {
                return false;
            }
            skipSpace();
            if (!onMember(key)) {
                return false;
            }
            skipSpace();
            if (take(',')) {
                skipSpace();
                continue;
            }
            return take('}');
        }
    }

    bool readFrameObject(Frame& frame) {
        bool hasType = false;
        unsigned wrongType = 0; // fields whose last value had the wrong JSON type
        auto mark = [&wrongType](int field, bool ok) {
            if (ok) {
                wrongType &= ~(1u << field);
            } else {
                wrongType |= 1u << field;
            }
        };
        const bool ok = readMembers([&](QByteArrayView key) {
            const int field = fieldOf(key);
            switch (field) {
            case Type: {
                QString text;
                bool isString = false;
                if (!readOptionalText(text, isString, /*typeOnly=*/&frame.type)) {
                    return false;
                }
                hasType = isString;
                return true;
            }
            case Delta:
                return readTextField(frame.delta, [&](bool ok) { mark(Delta, ok); });
            case ToolCallId:
                return readTextField(frame.toolCallId, [&](bool ok) { mark(ToolCallId, ok); });
            case ToolName:
                return readTextField(frame.toolName, [&](bool ok) { mark(ToolName, ok); });
            case ErrorText:
                return readTextField(frame.errorText, [&](bool ok) { mark(ErrorText, ok); });
            case Input:
                return readToolValue(frame.inputText);
            case Output:
                return readToolValue(frame.outputText);
            case Data:
                return readData(frame, [&](bool ok) { mark(Data, ok); });
            default:
                return skipValue(0);
            }
        });
        return ok && hasType && wrongType == 0;
    }

    // A text value: a string, or null for absent. Another type is reported through mark and
    // spoils the line once the object is read.
    template <typename Mark> bool readTextField(std::optional<QString>& into, Mark&& mark) {
        if (peek('"')) {
            QString text;
            if (!readString(&text)) {
                return false;
            }
            into = std::move(text);
            mark(true);
            return true;
        }
        if (peek('n')) {
            into.reset();
            mark(true);
            return readLiteral("null");
        }
        into.reset();
        mark(false);
        return skipValue(0);
    }

    // The "type" value: only compared, so it is read in place when it holds no escape.
    // isString is false for null or any other type (the line then has no usable type).
    bool readOptionalText(QString& text, bool& isString, FrameType* type) {
        isString = false;
        if (!peek('"')) {
            *type = FrameType::Other;
            return skipValue(0);
        }
        const char* start = m_at + 1;
        const char* close = start;
        while (close != m_end && *close != '"' && *close != '\\' &&
               static_cast<unsigned char>(*close) >= 0x20) {
            ++close;
        }
        if (close != m_end && *close == '"') {
            *type = frameTypeOf(QByteArrayView(start, close - start));
            m_at = close + 1;
        } else {
            if (!readString(&text)) {
                return false;
            }
            *type = frameTypeOf(QByteArrayView(text.toUtf8()));
        }
        isString = true;
        return true;
    }

    // "input" and "output" take any JSON value; only strings, arrays and objects show text.
    bool readToolValue(QString& into) {
        if (peek('"')) {
            return readString(&into);
        }
        const char* start = m_at;
        if (!skipValue(0)) {
            return false;
        }
        if (*start != '{' && *start != '[') {
            into.clear();
            return true;
        }
        // Checked strictly above; the general parser builds the nested value.
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(start, m_at - start), &error);
        if (error.error != QJsonParseError::NoError) {
            return false;
        }
        into = displayText(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
        return true;
    }

    template <typename Mark> bool readData(Frame& frame, Mark&& mark) {
        if (peek('n')) {
            frame.hasData = false;
            frame.summary.reset();
            frame.suggestion.reset();
            mark(true);
            return readLiteral("null");
        }
        if (!peek('{')) {
            mark(false);
            return skipValue(0);
        }
        std::optional<QString> summary;
        std::optional<QString> suggestion;
        bool valid = true;
        const bool ok = readMembers([&](QByteArrayView key) {
            switch (dataFieldOf(key)) {
            case DataSummary:
                return readTextField(summary, [&](bool fieldOk) { valid = valid && fieldOk; });
            case DataSuggestion:
                return readTextField(suggestion, [&](bool fieldOk) { valid = valid && fieldOk; });
            default:
                return skipValue(1);
            }
        });
        frame.hasData = true;
        frame.summary = std::move(summary);
        frame.suggestion = std::move(suggestion);
        mark(valid);
        return ok;
    }

    // Checks one JSON value of any kind and steps over it.
    bool skipValue(int depth) {
        if (m_at == m_end || depth > MaxDepth) {
            return false;
        }
        switch (*m_at) {
        case '"':
            return readString(nullptr);
        case '{':
            return readMembers([this, depth](QByteArrayView) { return skipValue(depth + 1); });
        case '[': {
            ++m_at;
            skipSpace();
            if (take(']')) {
                return true;
            }
            while (true) {
                if (!skipValue(depth + 1)) {
                    return false;
                }
                skipSpace();
                if (take(',')) {
                    skipSpace();
                    continue;
                }
                return take(']');
            }
        }
        case 't':
            return readLiteral("true");
        case 'f':
            return readLiteral("false");
        case 'n':
            return readLiteral("null");
        default:
            return readNumber();
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool readNumber() {
        take('-');
        if (!take('0')) {
            if (!digitAhead() || *m_at == '0') {
                return false;
            }
            skipDigits();
        }
        if (take('.')) {
            if (!digitAhead()) {
                return false;
            }
            skipDigits();
        }
        if (take('e') || take('E')) {
            if (!take('+')) {
                take('-');
            }
            if (!digitAhead()) {
                return false;
            }
            skipDigits();
        }
        return true;
    }

    bool digitAhead() const { return m_at != m_end && *m_at >= '0' && *m_at <= '9'; }
    void skipDigits() {
        while (digitAhead()) {
            ++m_at;
        }
    }

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) {
            ++m_at;
        }
    }

    bool peek(char c) const { return m_at != m_end && *m_at == c; }

    bool take(char c) {
        if (peek(c)) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool readLiteral(QByteArrayView literal) {
        if (m_end - m_at < literal.size() || QByteArrayView(m_at, literal.size()) != literal) {
            return false;
        }
        m_at += literal.size();
        return true;
    }

    // A key in place when it holds no escape, else unescaped into storage.
    bool readKey(QByteArrayView& key, QByteArray& storage) {
        if (!peek('"')) {
            return false;
        }
        const char* start = m_at + 1;
        const char* close = start;
        while (close != m_end && *close != '"' && *close != '\\' &&
               static_cast<unsigned char>(*close) >= 0x20) {
            ++close;
        }
        if (close != m_end && *close == '"') {
            key = QByteArrayView(start, close - start);
            m_at = close + 1;
            return true;
        }
        QString text;
        if (!readString(&text)) {
            return false;
        }
        storage = text.toUtf8();
        key = storage;
        return true;
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    bool readHex4(char32_t& code) {
        if (m_end - m_at < 4) {
            return false;
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = hexValue(m_at[i]);
            if (v < 0) {
                return false;
            }
            code = code * 16 + char32_t(v);
        }
        m_at += 4;
        return true;
    }

    static void appendUtf8(QByteArray& out, char32_t code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // A JSON string (the line is UTF-8 already): no raw control characters, only the JSON
    // escapes, surrogates only in pairs. out may be null when only the check is wanted.
    bool readString(QString* out) {
        if (!take('"')) {
            return false;
        }
        const char* start = m_at;
        while (m_at != m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20) {
            ++m_at;
        }
        if (m_at == m_end || static_cast<unsigned char>(*m_at) < 0x20) {
            return false;
        }
        if (*m_at == '"') {
            if (out) {
                *out = QString::fromUtf8(start, m_at - start);
            }
            ++m_at;
            return true;
        }
        QByteArray bytes(start, m_at - start);
        while (m_at != m_end) {
            const char c = *m_at++;
            if (c == '"') {
                if (out) {
                    *out = QString::fromUtf8(bytes);
                }
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                bytes += c;
                continue;
            }
            if (m_at == m_end) {
                return false;
            }
            switch (*m_at++) {
            case '"':
                bytes += '"';
                break;
            case '\\':
                bytes += '\\';
                break;
            case '/':
                bytes += '/';
                break;
            case 'b':
                bytes += '\b';
                break;
            case 'f':
                bytes += '\f';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'u': {
                char32_t code = 0;
                if (!readHex4(code)) {
                    return false;
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    char32_t low = 0;
                    if (!readLiteral("\\u") || !readHex4(low) || low < 0xDC00 || low > 0xDFFF) {
                        return false;
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return false;
                }
                appendUtf8(bytes, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    const char* m_at;
    const char* m_end;
};

std::optional<ChatStreamEvent> eventFor(Frame& frame) {
    switch (frame.type) {
    case FrameType::TextDelta:
        if (frame.delta) {
            return ChatStreamEvent::textDelta(std::move(*frame.delta));
        }
        break;
    case FrameType::ToolInputStart:
        if (frame.toolCallId && frame.toolName) {
            return ChatStreamEvent::toolStart(std::move(*frame.toolCallId), std::move(*frame.toolName));
        }
        break;
    case FrameType::ToolInputAvailable:
        if (frame.toolCallId) {
            return ChatStreamEvent::toolInput(std::move(*frame.toolCallId), std::move(frame.inputText));
        }
        break;
    case FrameType::ToolOutputAvailable:
        if (frame.toolCallId) {
            return ChatStreamEvent::toolOutput(std::move(*frame.toolCallId), std::move(frame.outputText));
        }
        break;
    case FrameType::ToolOutputError:
        if (frame.toolCallId) {
            return ChatStreamEvent::toolError(std::move(*frame.toolCallId),
                                              frame.errorText.value_or(QStringLiteral("tool error")));
        }
        break;
    case FrameType::AgentProgress:
        if (frame.hasData && frame.summary && !frame.summary->isEmpty()) {
            return ChatStreamEvent::agentProgress(std::move(*frame.summary));
        }
        break;
    case FrameType::PromptSuggestion:
        if (frame.hasData && frame.suggestion && !frame.suggestion->isEmpty()) {
            return ChatStreamEvent::promptSuggestion(std::move(*frame.suggestion));
        }
        break;
    case FrameType::Finish:
        return ChatStreamEvent::finish();
    case FrameType::Error:
        return ChatStreamEvent::error(frame.errorText.value_or(QStringLiteral("stream error")));
    case FrameType::Other:
        break;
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
    QByteArray repaired;
    if (!line.isValidUtf8()) {
        // Lines are text: bytes that are not UTF-8 become U+FFFD, as any text reader would.
        repaired = QString::fromUtf8(line).toUtf8();
        line = repaired;
    }
    std::optional<Frame> frame = FrameReader(line).read();
    if (!frame) {
        return std::nullopt;
    }
    return eventFor(*frame);
}

} // namespace quelm
