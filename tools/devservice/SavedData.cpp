/*
 * Converts the development state to and from one JSON object holding the signed-in identity, the
 * conversations and the extras areas, so that it can be written to a file and read back. Empty
 * optional conversation fields are written as JSON null. On the way back, any value that is not a
 * string becomes empty again, so a save followed by a restore keeps them as they were.
 */
#include "devservice/DevService.h"

#include <QJsonArray>

namespace quelm::dev {

namespace {

QJsonValue savedOptional(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<QString> restoredOptional(const QJsonValue& value) {
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

QJsonObject savedData(const DevState& state) {
    QJsonArray conversations;
    for (const DevConversation& c : state.conversations) {
        conversations.append(QJsonObject{
            {"id", c.id},
            {"channel", c.channel},
            {"title", savedOptional(c.title)},
            {"summary", savedOptional(c.summary)},
            {"createdAt", c.createdAt},
            {"messages", c.messages},
            {"workspaceId", savedOptional(c.workspaceId)},
        });
    }
    QJsonObject extras;
    for (const auto& [area, value] : state.extras) {
        extras.insert(QString::fromStdString(area), value);
    }
    return QJsonObject{{"me", state.me}, {"conversations", conversations}, {"extras", extras}};
}

// Restoring replaces the identity, the conversations and the extras outright rather than merging,
// and missing keys yield empty values.
void restoreData(DevState& state, const QJsonObject& data) {
    state.me = data.value("me").toObject();
    state.conversations.clear();
    for (const QJsonValue& entry : data.value("conversations").toArray()) {
        const QJsonObject o = entry.toObject();
        DevConversation c;
        c.id = o.value("id").toString();
        // A missing or non-string channel keeps the value a newly constructed DevConversation
        // starts with.
        c.channel = o.value("channel").toString(c.channel);
        c.title = restoredOptional(o.value("title"));
        c.summary = restoredOptional(o.value("summary"));
        c.createdAt = o.value("createdAt").toString();
        c.messages = o.value("messages").toArray();
        c.workspaceId = restoredOptional(o.value("workspaceId"));
        state.conversations.push_back(std::move(c));
    }
    state.extras.clear();
    const QJsonObject extras = data.value("extras").toObject();
    for (auto it = extras.begin(); it != extras.end(); ++it) {
        // An area whose value is not an object is restored as an empty object.
        state.extras[it.key().toStdString()] = it.value().toObject();
    }
}

} // namespace quelm::dev
