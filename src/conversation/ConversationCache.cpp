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
        if (call.errorText) {
            object.insert(QStringLiteral("toolError"), *call.errorText);
        }
        return object;
    }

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
            call.state = toolError ? ToolState::Failed : ToolState::Completed;
            return MessagePart::makeTool(std::move(call));
        }
        if (kind == QLatin1String("text")) {
            return MessagePart::makeText(text.value_or(QString()));
        }
        return MessagePart::makeText(QString());
    }
};

struct StoredMessage {
    QString role;
    QList<CachedPart> parts;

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

} // namespace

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
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    Payload payload;
    try {
        payload = Payload::decode(JSONReader(document.object(), JsonKeyStrategy::UseDefaultKeys));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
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

void ConversationCache::clear() {
    const QString path = filePath();
    if (!path.isEmpty()) {
        QFile::remove(path);
    }
}

} // namespace quelm
