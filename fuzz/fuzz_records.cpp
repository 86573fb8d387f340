// The service's records and the free JSON values inside them.
//
// Every record type is decoded from the input as an object and as a list, under both key
// strategies. Properties:
// - under the snake-case strategy, a document decodes to the same records (or fails the same
//   way) when its keys are spelled the other way (user_id <-> userId);
// - the camel-case spelling under the default strategy decodes like the original under the
//   snake-case strategy;
// - an AnyJSON value reads back to itself from its plain JSON value and from its display text,
//   and the stream decoder shows a tool input with the same display text.
#include "support/FuzzSupport.h"

#include "conversation/ChatFrameDecoder.h"
#include "service/auth/Tokens.h"
#include "core/errors/DecodingError.h"
#include "service/json/AnyJSON.h"
#include "service/json/JSONDecoder.h"
#include "service/records/ConversationSummary.h"
#include "service/records/Me.h"
#include "service/records/PendingAgreement.h"
#include "service/records/StoredPart.h"
#include "service/records/StoredUIMessage.h"
#include "service/records/UserInfo.h"
#include "service/records/Workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdint>
#include <tuple>
#include <variant>

using namespace quelm;

namespace {

using Strategy = JsonKeyStrategy;

bool same(const Tokens& a, const Tokens& b) {
    return std::tie(a.accessToken, a.tokenType, a.expiresIn, a.refreshToken) ==
           std::tie(b.accessToken, b.tokenType, b.expiresIn, b.refreshToken);
}
template <typename T> bool same(const T& a, const T& b) {
    return a == b;
}

// The records, or the failure's text.
template <typename T> using Decoded = std::variant<QList<T>, QString>;

template <typename T> Decoded<T> decodeAll(const QByteArray& bytes, Strategy strategy) {
    const JSONDecoder decoder(strategy);
    try {
        if (bytes.trimmed().startsWith('[')) {
            return decoder.decodeList<T>(bytes);
        }
        return QList<T>{decoder.decode<T>(bytes)};
    } catch (const DecodingError& error) {
        return error.description();
    }
}

template <typename T> bool same(const Decoded<T>& a, const Decoded<T>& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* text = std::get_if<QString>(&a)) {
        return *text == std::get<QString>(b);
    }
    const QList<T>& x = std::get<QList<T>>(a);
    const QList<T>& y = std::get<QList<T>>(b);
    if (x.size() != y.size()) {
        return false;
    }
    for (qsizetype i = 0; i < x.size(); ++i) {
        if (!same(x[i], y[i])) {
            return false;
        }
    }
    return true;
}

template <typename T> QString outcome(const Decoded<T>& d) {
    if (const auto* text = std::get_if<QString>(&d)) {
        return QStringLiteral("failed: ") + *text;
    }
    return QStringLiteral("%1 record(s)").arg(std::get<QList<T>>(d).size());
}

// camelCase -> snake_case; the words are what convertFromSnakeCase joins again.
QString snakeCased(const QString& key) {
    QString out;
    for (const QChar c : key) {
        if (c.isUpper()) {
            out += QLatin1Char('_');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

enum class Spelling { Other, Camel };

// Renames the keys of every object the records read; values of "input" and "output" are free
// JSON (AnyJSON) and keep their keys. False when two keys of one object mean the same field, so
// that which one counts is not a question of spelling.
bool respell(const QJsonValue& in, Spelling spelling, QJsonValue& out) {
    if (in.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : in.toArray()) {
            QJsonValue converted;
            if (!respell(item, spelling, converted)) {
                return false;
            }
            array.append(converted);
        }
        out = array;
        return true;
    }
    if (!in.isObject()) {
        out = in;
        return true;
    }
    const QJsonObject object = in.toObject();
    QJsonObject result;
    QSet<QString> fields;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString field = JSONDecoder::convertFromSnakeCase(it.key());
        if (fields.contains(field)) {
            return false;
        }
        fields.insert(field);
        QString key = field;
        if (spelling == Spelling::Other) {
            key = it.key().contains(QLatin1Char('_')) ? field : snakeCased(it.key());
            if (JSONDecoder::convertFromSnakeCase(key) != field) {
                key = it.key(); // no other spelling means the same field
            }
        }
        QJsonValue value = it.value();
        if (field != QLatin1String("input") && field != QLatin1String("output")) {
            if (!respell(it.value(), spelling, value)) {
                return false;
            }
        }
        result.insert(key, value);
    }
    out = result;
    return true;
}

QByteArray toBytes(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

template <typename T> void checkRecord(const char* name, const QByteArray& bytes, const QJsonValue& value) {
    // Any bytes: decoded or refused, never worse.
    decodeAll<T>(bytes, Strategy::ConvertFromSnakeCase);
    decodeAll<T>(bytes, Strategy::UseDefaultKeys);
    if (value.isUndefined()) {
        return;
    }
    const Decoded<T> parsed = decodeAll<T>(toBytes(value), Strategy::ConvertFromSnakeCase);
    QJsonValue other;
    if (respell(value, Spelling::Other, other)) {
        const Decoded<T> otherDecoded = decodeAll<T>(toBytes(other), Strategy::ConvertFromSnakeCase);
        fuzz::check(same<T>(parsed, otherDecoded), "both key spellings decode alike",
                    QStringLiteral("%1: %2 vs %3\n%4\n%5")
                        .arg(QLatin1String(name), outcome<T>(parsed), outcome<T>(otherDecoded),
                             fuzz::show(toBytes(value)), fuzz::show(toBytes(other))));
    }
    QJsonValue camel;
    if (respell(value, Spelling::Camel, camel)) {
        const Decoded<T> plain = decodeAll<T>(toBytes(camel), Strategy::UseDefaultKeys);
        fuzz::check(same<T>(parsed, plain), "camel-case keys decode alike under both strategies",
                    QStringLiteral("%1: %2 vs %3\n%4\n%5")
                        .arg(QLatin1String(name), outcome<T>(parsed), outcome<T>(plain),
                             fuzz::show(toBytes(value)), fuzz::show(toBytes(camel))));
    }
}

void checkAnyJSON(const QJsonValue& value) {
    const AnyJSON any = AnyJSON::decode(value);
    fuzz::check(AnyJSON::decode(any.foundationObject()) == any, "AnyJSON reads back from its JSON value",
                fuzz::show(toBytes(value)));
    const QString display = any.displayText();
    QJsonParseError error;
    const QJsonDocument shown = QJsonDocument::fromJson(display.toUtf8(), &error);
    fuzz::check(error.error == QJsonParseError::NoError, "the display text is JSON",
                error.errorString() + QLatin1Char('\n') + display.left(2000));
    const AnyJSON readBack =
        AnyJSON::decode(shown.isArray() ? QJsonValue(shown.array()) : QJsonValue(shown.object()));
    fuzz::check(readBack == any, "AnyJSON reads back from its display text",
                fuzz::show(toBytes(value)) + QLatin1Char('\n') + display.left(2000));

    // The stream reads tool inputs with its own parser; the user must see the same text.
    const QByteArray line =
        R"({"type":"tool-input-available","toolCallId":"c","toolName":"t","input":)" + toBytes(value) + '}';
    const std::optional<ChatStreamEvent> event = ChatFrameDecoder().decode(line);
    // Its parser is stricter (it refuses a lone surrogate escape, for one), so only a frame it
    // reads is compared.
    if (!event) {
        return;
    }
    fuzz::check(event->kind() == ChatStreamEvent::Kind::ToolInput, "the stream reads a tool input as one",
                fuzz::show(line));
    fuzz::check(
        event->inputJSON() == display, "the stream shows a tool input as AnyJSON does",
        QStringLiteral("stream:\n%1\nAnyJSON:\n%2").arg(event->inputJSON().left(2000), display.left(2000)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonValue value(QJsonValue::Undefined);
    if (document.isArray()) {
        value = document.array();
    } else if (document.isObject()) {
        value = document.object();
    }
    checkRecord<ConversationSummary>("ConversationSummary", bytes, value);
    checkRecord<Me>("Me", bytes, value);
    checkRecord<PendingAgreement>("PendingAgreement", bytes, value);
    checkRecord<StoredPart>("StoredPart", bytes, value);
    checkRecord<StoredUIMessage>("StoredUIMessage", bytes, value);
    checkRecord<UserInfo>("UserInfo", bytes, value);
    checkRecord<Workspace>("Workspace", bytes, value);
    checkRecord<Tokens>("Tokens", bytes, value);
    if (!value.isUndefined()) {
        checkAnyJSON(value);
    }
    return 0;
}
