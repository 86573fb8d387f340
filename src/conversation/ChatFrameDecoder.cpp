#include "conversation/ChatFrameDecoder.h"

#include "service/json/AnyJSON.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelm {

namespace {

namespace dom = simdjson::dom;

// Nesting deeper than this is refused rather than followed.
constexpr size_t kMaxDepth = 512;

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
FrameType frameTypeOf(std::string_view type) {
    static constexpr std::pair<std::string_view, FrameType> types[] = {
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

enum class Field { Type, Delta, ToolCallId, ToolName, ErrorText, Input, Output, Data, Other };

Field fieldOf(std::string_view key) {
    static constexpr std::pair<std::string_view, Field> fields[] = {
        {"type", Field::Type},           {"delta", Field::Delta}, {"toolCallId", Field::ToolCallId},
        {"toolName", Field::ToolName},   {"input", Field::Input}, {"output", Field::Output},
        {"errorText", Field::ErrorText}, {"data", Field::Data},
    };
    for (const auto& [name, field] : fields) {
        if (key == name) {
            return field;
        }
    }
    return Field::Other;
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

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A text value: a string, or null for absent. False for any other type.
bool readText(dom::element value, std::optional<QString>& into) {
    std::string_view text;
    if (!value.get_string().get(text)) {
        into = textOf(text);
        return true;
    }
    into.reset();
    return value.is_null();
}

AnyJSON anyJSONOf(dom::element value) {
    switch (value.type()) {
    case dom::element_type::ARRAY: {
        AnyJSON::Array array;
        for (dom::element item : dom::array(value)) {
            array.append(anyJSONOf(item));
        }
        return AnyJSON::fromArray(std::move(array));
    }
    case dom::element_type::OBJECT: {
        AnyJSON::Object object;
        for (dom::key_value_pair member : dom::object(value)) {
            object.insert(textOf(member.key), anyJSONOf(member.value)); // a repeated key keeps its last value
        }
        return AnyJSON::fromObject(std::move(object));
    }
    case dom::element_type::INT64:
        return AnyJSON::fromNumber(double(int64_t(value)));
    case dom::element_type::UINT64:
        return AnyJSON::fromNumber(double(uint64_t(value)));
    case dom::element_type::DOUBLE:
        return AnyJSON::fromNumber(double(value));
    case dom::element_type::STRING:
        return AnyJSON::fromString(textOf(std::string_view(value)));
    case dom::element_type::BOOL:
        return AnyJSON::fromBool(bool(value));
    case dom::element_type::NULL_VALUE:
        break;
    }
    return AnyJSON();
}

// "input" and "output" take any JSON value; a string shows as it is, an array or object
// pretty-printed, anything else as nothing.
QString toolText(dom::element value) {
    std::string_view text;
    if (!value.get_string().get(text)) {
        return textOf(text);
    }
    if (value.is_array() || value.is_object()) {
        return anyJSONOf(value).displayText();
    }
    return QString();
}

// A repeated key counts with its last value, so a key whose value had the wrong type spoils
// the line only when no later repeat puts it right.
std::optional<Frame> readFrame(dom::object object) {
    Frame frame;
    bool hasType = false;
    unsigned wrongType = 0;
    auto mark = [&wrongType](Field field, bool ok) {
        const unsigned bit = 1u << unsigned(field);
        wrongType = ok ? wrongType & ~bit : wrongType | bit;
    };
    for (dom::key_value_pair member : object) {
        const Field field = fieldOf(member.key);
        switch (field) {
        case Field::Type: {
            std::string_view type;
            hasType = !member.value.get_string().get(type);
            frame.type = hasType ? frameTypeOf(type) : FrameType::Other;
            break;
        }
        case Field::Delta:
            mark(field, readText(member.value, frame.delta));
            break;
        case Field::ToolCallId:
            mark(field, readText(member.value, frame.toolCallId));
            break;
        case Field::ToolName:
            mark(field, readText(member.value, frame.toolName));
            break;
        case Field::ErrorText:
            mark(field, readText(member.value, frame.errorText));
            break;
        case Field::Input:
            frame.inputText = toolText(member.value);
            break;
        case Field::Output:
            frame.outputText = toolText(member.value);
            break;
        case Field::Data: {
            frame.hasData = false;
            frame.summary.reset();
            frame.suggestion.reset();
            if (member.value.is_null()) {
                mark(field, true);
                break;
            }
            dom::object data;
            if (member.value.get_object().get(data)) {
                mark(field, false);
                break;
            }
            bool valid = true;
            for (dom::key_value_pair item : data) {
                if (item.key == "summary") {
                    valid = readText(item.value, frame.summary) && valid;
                } else if (item.key == "suggestion") {
                    valid = readText(item.value, frame.suggestion) && valid;
                }
            }
            frame.hasData = true;
            mark(field, valid);
            break;
        }
        case Field::Other:
            break;
        }
    }
    if (!hasType || wrongType != 0) {
        return std::nullopt;
    }
    return frame;
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
// Returns the end of the number starting at `at`, or nullptr when there is none.
const char* numberEnd(const char* at, const char* end) {
    auto digit = [&] { return at != end && *at >= '0' && *at <= '9'; };
    auto take = [&](char c) {
        if (at != end && *at == c) {
            ++at;
            return true;
        }
        return false;
    };
    auto digits = [&] {
        if (!digit()) {
            return false;
        }
        while (digit()) {
            ++at;
        }
        return true;
    };
    take('-');
    if (!take('0') && (!digit() || !digits())) {
        return nullptr;
    }
    if (take('.') && !digits()) {
        return nullptr;
    }
    if (take('e') || take('E')) {
        if (!take('+')) {
            take('-');
        }
        if (!digits()) {
            return nullptr;
        }
    }
    return at;
}

// The parser refuses numbers a double cannot hold (1e400) and integers past 64 bits, which
// JSON's grammar allows; a frame carrying one under a key we ignore must still count. This
// rewrites such numbers so that the parser takes the line: an integer too long becomes the
// nearest double, a number out of range becomes 0 where nobody reads it. Inside a tool's
// input or output it could only be shown wrongly, so the line is refused there instead.
std::optional<std::string> withNumbersInRange(std::string_view json) {
    std::string out;
    out.reserve(json.size() + 16);
    const char* at = json.data();
    const char* const end = json.data() + json.size();
    int depth = 0;
    bool afterKeyStart = false; // at depth 1, the next string is a key
    std::string_view key;       // the frame key whose value is being read
    while (at != end) {
        const char c = *at;
        if (c == '"') {
            const char* start = at++;
            while (at != end && *at != '"') {
                at += (*at == '\\' && at + 1 != end) ? 2 : 1;
            }
            if (at == end) {
                return std::nullopt;
            }
            ++at;
            if (depth == 1 && afterKeyStart) {
                key = std::string_view(start + 1, size_t(at - start - 2));
                afterKeyStart = false;
            }
            out.append(start, at);
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const char* stop = numberEnd(at, end);
            if (!stop) {
                return std::nullopt;
            }
            const std::string number(at, stop);
            at = stop;
            const bool integral = number.find_first_of(".eE") == std::string::npos;
            if (integral) {
                int64_t i = 0;
                uint64_t u = 0;
                const char* b = number.data();
                const char* e = b + number.size();
                if (std::from_chars(b, e, i).ec == std::errc() ||
                    std::from_chars(b, e, u).ec == std::errc()) {
                    out += number;
                    continue;
                }
            }
            const double value = std::strtod(number.c_str(), nullptr);
            if (std::isfinite(value)) {
                out += integral ? QByteArray::number(value, 'g', 17).toStdString() : number;
            } else if (depth > 1 && (key == "input" || key == "output")) {
                return std::nullopt;
            } else {
                out += '0';
            }
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
        if (depth == 1 && (c == '{' || c == ',')) {
            afterKeyStart = true;
        }
        out += c;
        ++at;
    }
    return out;
}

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

struct ChatFrameDecoder::Parser {
    dom::parser parser;
    // The line copied with the zeroed tail the parser may read past its end.
    std::vector<char> padded;

    simdjson::error_code parse(std::string_view json, dom::element& root) {
        if (padded.size() < json.size() + simdjson::SIMDJSON_PADDING) {
            padded.assign(json.size() + simdjson::SIMDJSON_PADDING, '\0');
        }
        std::memcpy(padded.data(), json.data(), json.size());
        return parser.parse(padded.data(), json.size(), false).get(root);
    }
};

ChatFrameDecoder::ChatFrameDecoder()
    : m_parser(std::make_unique<Parser>()) {
    // Only the depth is fixed here; the parser grows with the longest line it meets. Should
    // this small allocation fail, the first parse allocates again and fails for itself.
    const simdjson::error_code error = m_parser->parser.allocate(simdjson::SIMDJSON_PADDING, kMaxDepth);
    Q_UNUSED(error);
}

ChatFrameDecoder::~ChatFrameDecoder() = default;

std::optional<ChatStreamEvent> ChatFrameDecoder::decode(QByteArrayView line) const {
    static constexpr QByteArrayView prefix("data: ");
    if (line.startsWith(prefix)) {
        line = line.sliced(prefix.size());
    }
    if (line.isEmpty()) {
        return std::nullopt;
    }
    const std::string_view json(line.data(), size_t(line.size()));
    dom::element root;
    simdjson::error_code error = m_parser->parse(json, root);
    std::string repaired;
    if (error == simdjson::UTF8_ERROR) {
        // Lines are text: bytes that are not UTF-8 become U+FFFD, as any text reader would.
        repaired = QString::fromUtf8(line).toUtf8().toStdString();
        error = m_parser->parse(repaired, root);
    }
    std::optional<std::string> rewritten;
    if (error == simdjson::NUMBER_ERROR) {
        rewritten = withNumbersInRange(repaired.empty() ? json : std::string_view(repaired));
        if (!rewritten) {
            return std::nullopt;
        }
        error = m_parser->parse(*rewritten, root);
    }
    dom::object object;
    if (error || root.get_object().get(object)) {
        return std::nullopt;
    }
    std::optional<Frame> frame = readFrame(object);
    if (!frame) {
        return std::nullopt;
    }
    return eventFor(*frame);
}

} // namespace quelm
