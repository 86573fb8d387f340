/*
 * Serves the signed-in user's /v1/me answer, workspace switching, and the conversation list,
 * messages, rename and delete, each handler first requiring authorization and then reading or
 * changing DevState inside a single withState call. Conversation routes match on the decoded path
 * but take the id from the raw target's segments through conversationId; an id that cannot be read
 * there is empty and matches no conversation, so such requests end in 404. The workspace_id in
 * state.me decides which conversations the list shows.
 */
#include "devservice/DevService.h"
#include "devservice/RouteHelpers.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace quelm::dev {

namespace {

// The conversation id of "/v1/conversations/{id}" (suffix empty) or
// "/v1/conversations/{id}/{suffix}"; empty when the target has another shape.
QString conversationId(const httplib::Request& req, const QString& suffix = {}) {
    const QStringList segments = rawSegments(req);
    // /v1/conversations/abc gives three segments and id abc; with suffix messages,
    // /v1/conversations/abc/messages needs four, the last equal to messages. Any other count or
    // prefix yields an empty id.
    const qsizetype expected = suffix.isEmpty() ? 3 : 4;
    if (segments.size() != expected || segments.at(0) != "v1" || segments.at(1) != "conversations") {
        return {};
    }
    if (!suffix.isEmpty() && segments.at(3) != suffix) {
        return {};
    }
    return segments.at(2);
}

QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// message_count is the length of the stored messages array; an absent title or summary is sent as
// null.
QJsonObject summaryJson(const DevConversation& c) {
    return QJsonObject{
        {"id", c.id},
        {"channel", c.channel},
        {"title", optionalText(c.title)},
        {"summary", optionalText(c.summary)},
        {"message_count", c.messages.size()},
        {"created_at", c.createdAt},
    };
}

void getMe(DevService& service, const httplib::Request& req, httplib::Response& res) {
    if (!service.requireAuthorization(req, res)) {
        return;
    }
    sendJson(res, 200, service.withState([](DevState& s) { return s.me; }));
}

void switchWorkspace(DevService& service, const httplib::Request& req, httplib::Response& res) {
    if (!service.requireAuthorization(req, res)) {
        return;
    }
    const auto body = parseObject(req.body);
    // A missing or non-string workspace_id, or a body parseObject rejects, answers 400 before
    // state is touched.
    if (!body || !body->value("workspace_id").isString()) {
        sendError(res, 400, "workspace_id is required");
        return;
    }
    const QString id = body->value("workspace_id").toString();
    // Lookup and switch happen in one locked call, so the id written is one present in the
    // workspace list at that moment.
    const bool known = service.withState([&id](DevState& s) {
        const QJsonArray workspaces = s.me.value("workspaces").toArray();
        const bool found = std::any_of(workspaces.begin(), workspaces.end(), [&id](const QJsonValue& w) {
            return w.toObject().value("id").toString() == id;
        });
        if (found) {
            s.me.insert("workspace_id", id);
        }
        return found;
    });
    if (!known) {
        sendError(res, 404, "no such workspace");
        return;
    }
    sendJson(res, 200, QJsonObject{{"ok", true}});
}

void listConversations(DevService& service, const httplib::Request& req, httplib::Response& res) {
    if (!service.requireAuthorization(req, res)) {
        return;
    }
    // limit defaults to 50; a text such as abc or -1 answers 400, and 0 gives an empty list.
    int limit = 50;
    if (req.has_param("limit")) {
        bool ok = false;
        limit = QString::fromStdString(req.get_param_value("limit")).toInt(&ok);
        if (!ok || limit < 0) {
            sendError(res, 400, "limit must be a non-negative integer");
            return;
        }
    }
    const std::optional<QString> channel =
        req.has_param("channel") ? std::optional(QString::fromStdString(req.get_param_value("channel")))
                                 : std::nullopt;
    const QJsonArray rows = service.withState([&](DevState& s) {
        // The pointers in listed point into state.conversations and are used only while the lock
        // is held.
        std::vector<const DevConversation*> listed;
        const QString workspaceId = s.me.value("workspace_id").toString();
        for (const auto& c : s.conversations) {
            // Conversations without a workspace pass this check in every workspace; channel, when
            // given, must match exactly.
            if (c.workspaceId && *c.workspaceId != workspaceId) {
                continue;
            }
            if (!channel || c.channel == *channel) {
                listed.push_back(&c);
            }
        }
        // ISO-8601 texts in one format sort by time; newest first.
        std::stable_sort(
            listed.begin(), listed.end(),
            [](const DevConversation* a, const DevConversation* b) { return a->createdAt > b->createdAt; });
        QJsonArray out;
        for (const DevConversation* c : listed) {
            // The limit applies after filtering and sorting, so it keeps the newest matches.
            if (out.size() >= limit) {
                break;
            }
            out.append(summaryJson(*c));
        }
        return out;
    });
    sendJson(res, 200, rows);
}

void conversationMessages(DevService& service, const httplib::Request& req, httplib::Response& res) {
    if (!service.requireAuthorization(req, res)) {
        return;
    }
    const QString id = conversationId(req, QStringLiteral("messages"));
    const std::optional<QJsonArray> messages =
        service.withState([&id](DevState& s) -> std::optional<QJsonArray> {
            // Looks up by id alone, whatever workspace is current, and returns a copy of the
            // messages taken under the lock.
            for (const auto& c : s.conversations) {
                if (!id.isEmpty() && c.id == id) {
                    return c.messages;
                }
            }
            return std::nullopt;
        });
    if (!messages) {
        sendError(res, 404, "no such conversation");
        return;
    }
    sendJson(res, 200, *messages);
}

void renameConversation(DevService& service, const httplib::Request& req, httplib::Response& res) {
    if (!service.requireAuthorization(req, res)) {
        return;
    }
    const QString id = conversationId(req);
    const auto body = parseObject(req.body);
    // The body is checked before the id, so a bad body answers 400 even for an unknown
    // conversation.
    if (!body || !body->value("title").isString()) {
        sendError(res, 400, "title is required");
        return;
    }
    const QString title = body->value("title").toString();
    const std::optional<QJsonObject> row = service.withState([&](DevState& s) -> std::optional<QJsonObject> {
        for (auto& c : s.conversations) {
            if (!id.isEmpty() && c.id == id) {
                // The answer is the updated list row, built under the same lock as the change.
                c.title = title;
                return summaryJson(c);
            }
        }
        return std::nullopt;
    });
    if (!row) {
        sendError(res, 404, "no such conversation");
        return;
    }
    sendJson(res, 200, *row);
}

void deleteConversation(DevService& service, const httplib::Request& req, httplib::Response& res) {
    if (!service.requireAuthorization(req, res)) {
        return;
    }
    const QString id = conversationId(req);
    const bool removed = service.withState([&id](DevState& s) {
        const auto it = std::find_if(s.conversations.begin(), s.conversations.end(),
                                     [&id](const DevConversation& c) { return !id.isEmpty() && c.id == id; });
        if (it == s.conversations.end()) {
            return false;
        }
        // Erasing keeps the remaining conversations in their stored order.
        s.conversations.erase(it);
        return true;
    });
    if (!removed) {
        sendError(res, 404, "no such conversation");
        return;
    }
    // Success answers 204 with no body.
    res.status = 204;
}

} // namespace

void registerRestRoutes(DevService& service) {
    auto& server = service.server();
    server.Get("/v1/me",
               [&service](const httplib::Request& req, httplib::Response& res) { getMe(service, req, res); });
    server.Post("/v1/workspaces/switch", [&service](const httplib::Request& req, httplib::Response& res) {
        switchWorkspace(service, req, res);
    });
    server.Get("/v1/conversations", [&service](const httplib::Request& req, httplib::Response& res) {
        listConversations(service, req, res);
    });
    // Patterns match the decoded path; the handlers read the id from the raw target.
    server.Get(R"(/v1/conversations/.+/messages)",
               [&service](const httplib::Request& req, httplib::Response& res) {
                   conversationMessages(service, req, res);
               });
    // This pattern also matches /v1/conversations/x/messages, but conversationId without a suffix
    // wants three segments, so a PATCH there answers 404 after authorization.
    server.Patch(R"(/v1/conversations/.+)", [&service](const httplib::Request& req, httplib::Response& res) {
        renameConversation(service, req, res);
    });
    server.Delete(R"(/v1/conversations/.+)", [&service](const httplib::Request& req, httplib::Response& res) {
        deleteConversation(service, req, res);
    });
}

} // namespace quelm::dev
