/*
 * Keeps the last conversation in one JSON file in the app's data folder. save encodes the
 * conversation id, owner user id and each message's role and parts, then swaps the file in whole
 * with owner-only permissions. load reads the file and decode tries a simdjson reader first,
 * falling back to the Qt reader only when simdjson rejects the text as JSON. Both readers rebuild
 * messages through ChatMessage::make, so restored messages get fresh ids and creation times, and
 * neither gives a snapshot for a file without messages.
 */
#include "conversation/ConversationCache.h"

#include "conversation/FreshUuid.h"
#include "core/errors/DecodingError.h"
#include "service/json/JSONReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <simdjson.h>

#include <string_view>
#include <unistd.h>

namespace quelm {

namespace {

const QString kFileName = QStringLiteral("last-conversation.json");

// The file's records; keys are written exactly as named here.
struct CachedPart {
    QString kind;
    std::optional<QString> text;
    std::optional<QString> toolName;
    std::optional<QString> toolCallID;
    std::optional<QString> toolInput;
    std::optional<QString> toolOutput;
    std::optional<QString> toolError;

    // kind is read with string and the others with optionalString; the Qt path turns a
    // DecodingError from this into a refused file.
    static CachedPart decode(const JSONReader& json) {
        return CachedPart{
            json.string(QStringLiteral("kind")),
            json.optionalString(QStringLiteral("text")),
            json.optionalString(QStringLiteral("toolName")),
            json.optionalString(QStringLiteral("toolCallID")),
            json.optionalString(QStringLiteral("toolInput")),
            json.optionalString(QStringLiteral("toolOutput")),
            json.optionalString(QStringLiteral("toolError")),
        };
    }

    // A text part always writes its text, even when empty; a tool part leaves out each empty
    // string, so a part with nothing set is just {"kind":"tool"}.
    static QJsonObject encode(const MessagePart& part) {
        if (part.isText()) {
            return QJsonObject{{QStringLiteral("kind"), QStringLiteral("text")},
                               {QStringLiteral("text"), part.text}};
        }
        const ToolCall& call = part.tool;
        QJsonObject object{{QStringLiteral("kind"), QStringLiteral("tool")}};
        auto putIfNotEmpty = [&object](const QString& key, const QString& value) {
            if (!value.isEmpty()) {
                object.insert(key, value);
            }
        };
        putIfNotEmpty(QStringLiteral("toolName"), call.name);
        putIfNotEmpty(QStringLiteral("toolCallID"), call.callID);
        putIfNotEmpty(QStringLiteral("toolInput"), call.inputJSON);
        putIfNotEmpty(QStringLiteral("toolOutput"), call.outputJSON);
        // Presence, not content, is written: an empty error text is kept so that the part still
        // reads back as Failed.
        if (call.errorText) {
            object.insert(QStringLiteral("toolError"), *call.errorText);
        }
        return object;
    }

    // Both decoders turn records into parts through this one method, so the two paths restore the
    // same transcript from the same file.
    MessagePart toPart() const {
        if (kind == QLatin1String("tool")) {
            ToolCall call;
            // The file never holds an empty id or name (they are left out when written), so
            // empty ones read like absent ones: a restart must not change the transcript again.
            call.callID = toolCallID && !toolCallID->isEmpty() ? *toolCallID : uuidText(freshUuid());
            call.name = toolName && !toolName->isEmpty() ? *toolName : QStringLiteral("tool");
            call.inputJSON = toolInput.value_or(QString());
            call.outputJSON = toolOutput.value_or(QString());
            call.errorText = toolError;
            // No state is written, so a call that was Running when saved reads back as Completed,
            // or as Failed when it has an error text.
            call.state = toolError ? ToolState::Failed : ToolState::Completed;
            return MessagePart::makeTool(std::move(call));
        }
        if (kind == QLatin1String("text")) {
            return MessagePart::makeText(text.value_or(QString()));
        }
        // A record of any other kind becomes an empty text part instead of refusing the whole
        // file.
        return MessagePart::makeText(QString());
    }
};

struct StoredMessage {
    QString role;
    QList<CachedPart> parts;

    // role is kept as text here; decode maps "user" to User and every other value to Assistant.
    static StoredMessage decode(const JSONReader& json) {
        return StoredMessage{json.string(QStringLiteral("role")),
                             json.list<CachedPart>(QStringLiteral("parts"))};
    }
};

struct Payload {
    std::optional<QString> conversationID;
    QList<StoredMessage> messages;
    std::optional<QString> ownerUserID;

    static Payload decode(const JSONReader& json) {
        return Payload{json.optionalString(QStringLiteral("conversationID")),
                       json.list<StoredMessage>(QStringLiteral("messages")),
                       json.optionalString(QStringLiteral("ownerUserID"))};
    }
};

// The same records read straight from a simdjson document, with the Qt reader's rules: a
// required member is present, not null and of its type; an optional one may be missing or null;
// of two members with one name the later counts. Nothing when the document breaks a rule.
// About ten times faster than the Qt reader, which matters because a start with a long
// conversation reads it while the sign-in is under way.
namespace dom = simdjson::dom;

// simdjson's get returns an error code that is true on failure; fromUtf8 copies the bytes out of
// the parser's buffer into the QString.
bool readCachedText(dom::element value, QString& out) {
    std::string_view text;
    if (value.get_string().get(text)) {
        return false;
    }
    out = QString::fromUtf8(text.data(), qsizetype(text.size()));
    return true;
}

// A null resets the field, so for {"text":"a","text":null} the later member wins and the text
// counts as absent.
bool readCachedOptionalText(dom::element value, std::optional<QString>& out) {
    if (value.is_null()) {
        out.reset();
        return true;
    }
    QString text;
    if (!readCachedText(value, text)) {
        return false;
    }
    out = std::move(text);
    return true;
}

std::optional<CachedPart> readCachedPart(dom::element element) {
    dom::object object;
    if (element.get_object().get(object)) {
        return std::nullopt;
    }
    CachedPart part;
    std::optional<QString> kind;
    // Unknown keys are skipped, and a repeated known key is read again over the earlier value,
    // matching the rule that the later member counts.
    for (const dom::key_value_pair member : object) {
        const std::string_view key = member.key;
        std::optional<QString>* field = nullptr;
        if (key == "kind") {
            field = &kind;
        } else if (key == "text") {
            field = &part.text;
        } else if (key == "toolName") {
            field = &part.toolName;
        } else if (key == "toolCallID") {
            field = &part.toolCallID;
        } else if (key == "toolInput") {
            field = &part.toolInput;
        } else if (key == "toolOutput") {
            field = &part.toolOutput;
        } else if (key == "toolError") {
            field = &part.toolError;
        }
        // A known key whose value is neither a string nor null refuses the whole part, and with it
        // the file.
        if (field && !readCachedOptionalText(member.value, *field)) {
            return std::nullopt;
        }
    }
    // kind is the one required member: missing or null refuses the part.
    if (!kind) {
        return std::nullopt;
    }
    part.kind = std::move(*kind);
    return part;
}

std::optional<ChatMessage> readCachedMessage(dom::element element) {
    dom::object object;
    if (element.get_object().get(object)) {
        return std::nullopt;
    }
    std::optional<QString> role;
    std::optional<dom::array> parts;
    for (const dom::key_value_pair member : object) {
        const std::string_view key = member.key;
        if (key == "role") {
            if (!readCachedOptionalText(member.value, role)) {
                return std::nullopt;
            }
        } else if (key == "parts") {
            dom::array array;
            // A null parts member resets an earlier one, so the message is then refused below.
            if (member.value.is_null()) {
                parts.reset();
            } else if (member.value.get_array().get(array)) {
                return std::nullopt;
            } else {
                parts = array;
            }
        }
    }
    if (!role || !parts) {
        return std::nullopt;
    }
    QList<MessagePart> converted;
    converted.reserve(qsizetype(parts->size()));
    for (const dom::element item : *parts) {
        std::optional<CachedPart> part = readCachedPart(item);
        if (!part) {
            return std::nullopt;
        }
        converted.append(part->toPart());
    }
    // Same mapping as the Qt path: only "user" gives User.
    const auto author =
        *role == QLatin1String("user") ? ChatMessage::Role::User : ChatMessage::Role::Assistant;
    return ChatMessage::make(author, std::move(converted));
}

// Empty when simdjson does not take the text as JSON at all (the Qt reader, which takes a little
// more, such as escaped halves of surrogate pairs, then decides); otherwise what decode gives.
std::optional<std::optional<ConversationCache::Snapshot>> decodeWithSimdjson(const QByteArray& data) {
    // The nested optional carries three outcomes: an empty outer one means simdjson could not
    // parse the text, so the caller falls back to the Qt reader; an outer one holding nothing
    // means the file broke a rule and is refused outright; otherwise it holds the snapshot.
    dom::parser parser;
    // The copy adds the padding past the end that simdjson's parser reads.
    const simdjson::padded_string padded(data.constData(), size_t(data.size()));
    dom::element root;
    if (parser.parse(padded).get(root)) {
        return std::nullopt;
    }
    // An outer value holding an empty snapshot: the caller returns it without trying the Qt
    // reader.
    const std::optional<ConversationCache::Snapshot> refused;
    dom::object object;
    if (root.get_object().get(object)) {
        return refused;
    }
    ConversationCache::Snapshot snapshot;
    std::optional<dom::array> messages;
    for (const dom::key_value_pair member : object) {
        const std::string_view key = member.key;
        if (key == "conversationID") {
            if (!readCachedOptionalText(member.value, snapshot.conversationID)) {
                return refused;
            }
        } else if (key == "ownerUserID") {
            if (!readCachedOptionalText(member.value, snapshot.ownerUserID)) {
                return refused;
            }
        } else if (key == "messages") {
            dom::array array;
            if (member.value.is_null()) {
                messages.reset();
            } else if (member.value.get_array().get(array)) {
                return refused;
            } else {
                messages = array;
            }
        }
    }
    // A missing, null or empty messages array is refused, like payload.messages.isEmpty() on the
    // Qt path.
    if (!messages || messages->size() == 0) {
        return refused;
    }
    snapshot.messages.reserve(qsizetype(messages->size()));
    for (const dom::element item : *messages) {
        std::optional<ChatMessage> message = readCachedMessage(item);
        if (!message) {
            return refused;
        }
        snapshot.messages.append(std::move(*message));
    }
    return snapshot;
}

} // namespace

// Empty when the platform gives no writable data folder; save, load and clear then do nothing.
QString ConversationCache::filePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) {
        return QString();
    }
    if (!QFileInfo::exists(folder)) {
        // Only the user may list what the app keeps. A failure shows up as a failed read or write.
        QDir().mkpath(QFileInfo(folder).path());
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return QDir(folder).filePath(kFileName);
}

// Only roles and parts are written; ids, creation times, branches and the active branch index are
// not, and optional ids are left out rather than written as null.
QByteArray ConversationCache::encode(const std::optional<QString>& conversationID,
                                     const QList<ChatMessage>& messages,
                                     const std::optional<QString>& ownerUserID) {
    QJsonArray stored;
    for (const ChatMessage& message : messages) {
        QJsonArray parts;
        for (const MessagePart& part : message.parts) {
            parts.append(CachedPart::encode(part));
        }
        stored.append(QJsonObject{
            {QStringLiteral("role"), message.isUser() ? QStringLiteral("user") : QStringLiteral("assistant")},
            {QStringLiteral("parts"), parts},
        });
    }
    QJsonObject payload{{QStringLiteral("messages"), stored}};
    if (conversationID) {
        payload.insert(QStringLiteral("conversationID"), *conversationID);
    }
    if (ownerUserID) {
        payload.insert(QStringLiteral("ownerUserID"), *ownerUserID);
    }
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

std::optional<ConversationCache::Snapshot> ConversationCache::decode(const QByteArray& data) {
    // Any answer from simdjson is final, a refusal included; the Qt reader only sees text that
    // simdjson could not parse at all.
    if (std::optional<std::optional<Snapshot>> decoded = decodeWithSimdjson(data)) {
        return std::move(*decoded);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // The Qt path too needs an object at the root; an array or a scalar refuses the file.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    Payload payload;
    try {
        payload = Payload::decode(JSONReader(document.object(), JsonKeyStrategy::UseDefaultKeys));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    // A file without messages gives no snapshot, as on the simdjson path.
    if (payload.messages.isEmpty()) {
        return std::nullopt;
    }
    Snapshot snapshot;
    snapshot.conversationID = payload.conversationID;
    snapshot.ownerUserID = payload.ownerUserID;
    for (const StoredMessage& stored : std::as_const(payload.messages)) {
        QList<MessagePart> parts;
        parts.reserve(stored.parts.size());
        for (const CachedPart& part : stored.parts) {
            parts.append(part.toPart());
        }
        const auto role =
            stored.role == QLatin1String("user") ? ChatMessage::Role::User : ChatMessage::Role::Assistant;
        snapshot.messages.append(ChatMessage::make(role, std::move(parts)));
    }
    return snapshot;
}

// Every failure returns silently and leaves the earlier file as it was.
void ConversationCache::save(const std::optional<QString>& conversationID, const QList<ChatMessage>& messages,
                             const std::optional<QString>& ownerUserID) {
    const QString path = filePath();
    if (path.isEmpty()) {
        return;
    }
    const QByteArray data = encode(conversationID, messages, ownerUserID);
    // Written beside the old file and swapped in by one rename, so a reader never sees half
    // a file; the transcript is private, so only the user may read it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    // Permissions are set before any byte is written, so the transcript is never in a file others
    // could read; if they cannot be set, the new copy is thrown away.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return;
    }
    // QSaveFile takes a failed flush at commit for success and swaps in the empty or cut
    // file, so the whole copy must be known to be on disk before commit: on a full disk the
    // earlier file stays as it was.
    if (file.write(data) != data.size() || !file.flush() || ::fdatasync(file.handle()) != 0) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// Nothing when there is no data folder, no file, an unreadable file or a refused decode.
std::optional<ConversationCache::Snapshot> ConversationCache::load() {
    const QString path = filePath();
    if (path.isEmpty()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return decode(file.readAll());
}

// A missing file or a failed removal is ignored.
void ConversationCache::clear() {
    const QString path = filePath();
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
}

} // namespace quelm
