/*
 * Registers the agent and settings HTTP routes. Each handler checks authorization first, then
 * reads or rewrites the stored agent tree through agentState() inside service.withState, and
 * answers with sendJson, sendError or a bare 204. Handlers that change the tree copy a sub-object
 * or array out, change the copy and insert it back under the same key, because values read from a
 * QJsonObject are copies. Request bodies are checked before the state is touched, and
 * workspace-specific answers use the signed-in identity in DevState::me.
 */
#include "devservice/AgentState.h"
#include "devservice/DevService.h"
#include "devservice/RouteHelpers.h"

#include <httplib.h>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace quelm::dev {

namespace {

// Finds the entry in me.workspaces whose id equals me.workspace_id and returns its slug, so the
// plain user gets "side-project". Returns an empty string when nothing matches.
QString currentSlug(const DevState& s) {
    const QString id = s.me.value("workspace_id").toString();
    for (const QJsonValue& ws : s.me.value("workspaces").toArray()) {
        if (ws.toObject().value("id").toString() == id) {
            return ws.toObject().value("slug").toString();
        }
    }
    return {};
}

// Only the service's administrators and a workspace's owners and admins set its model.
bool mayAdminister(const DevState& s, const QString& slug) {
    // This uses the identity's own is_admin flag, not the admin area's administrators list.
    if (s.me.value("is_admin").toBool()) {
        return true;
    }
    // The first listed workspace with the slug decides; a workspace the user is not listed in
    // gives false.
    for (const QJsonValue& ws : s.me.value("workspaces").toArray()) {
        const QJsonObject w = ws.toObject();
        if (w.value("slug").toString() == slug) {
            const QString role = w.value("role").toString();
            return role == "owner" || role == "admin";
        }
    }
    return false;
}

QJsonObject settingsJson(DevState& s) {
    QJsonObject& agent = agentState(s);
    const QJsonObject stored = agent.value("settings").toObject();
    const QJsonObject models = agent.value("workspace_models").toObject();
    QString model = models.value(currentSlug(s)).toString();
    if (model.isEmpty()) {
        model = agent.value("config").toObject().value("model").toString();
    }
    QJsonObject answer{{"model", model}};
    if (stored.contains("provider")) {
        answer.insert("provider", stored.value("provider"));
    }
    if (stored.contains("codex_model")) {
        answer.insert("codex_model", stored.value("codex_model"));
    }
    return answer;
}

// Answers GET of one key of the agent state, as stored.
void serveKey(DevService& service, const char* path, const char* key) {
    // key points at a string literal passed by registerAgentRoutes, so capturing the pointer keeps
    // it valid. The value is sent as stored, array or object, with no wrapping.
    service.server().Get(path, [&service, key](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        const QJsonValue value = service.withState([key](DevState& s) { return agentState(s).value(key); });
        sendJson(res, 200, value);
    });
}

void registerLibraryRoutes(DevService& service, const QString& kind) {
    // kind is both the path part and the agent-state key, so "skills" gives
    // /v1/settings/skills/(.+) and edits agent["skills"].
    const std::string pattern = "/v1/settings/" + kind.toStdString() + "/(.+)";
    service.server().Patch(pattern, [&service, kind](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        const auto body = parseObject(req.body);
        // enabled must be a JSON boolean; a string or number is refused before the state is
        // touched.
        if (!body || !body->value("enabled").isBool()) {
            sendError(res, 400, "expected {\"enabled\": boolean}");
            return;
        }
        const QString id = lastRawSegment(req);
        const bool found = service.withState([&](DevState& s) {
            QJsonObject& agent = agentState(s);
            QJsonArray items = agent.value(kind).toArray();
            // Only the first item with the id changes. updated_at takes the current UTC time, so
            // the fixture's fixed timestamp is overwritten on each toggle.
            for (qsizetype i = 0; i < items.size(); ++i) {
                QJsonObject item = items.at(i).toObject();
                if (item.value("id").toString() == id) {
                    item.insert("enabled", body->value("enabled"));
                    item.insert("updated_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
                    items.replace(i, item);
                    agent.insert(kind, items);
                    return true;
                }
            }
            return false;
        });
        if (!found) {
            sendError(res, 404, "no such item");
            return;
        }
        sendJson(res, 200, QJsonObject{{"ok", true}});
    });
    // Removes the first item with the id and answers 204; deleting the same id again answers 404.
    service.server().Delete(pattern, [&service, kind](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        const QString id = lastRawSegment(req);
        const bool found = service.withState([&](DevState& s) {
            QJsonObject& agent = agentState(s);
            QJsonArray items = agent.value(kind).toArray();
            for (qsizetype i = 0; i < items.size(); ++i) {
                if (items.at(i).toObject().value("id").toString() == id) {
                    items.removeAt(i);
                    agent.insert(kind, items);
                    return true;
                }
            }
            return false;
        });
        if (!found) {
            sendError(res, 404, "no such item");
            return;
        }
        res.status = 204;
    });
}

} // namespace

void registerAgentRoutes(DevService& service) {
    auto& server = service.server();

    // Each path answers its key of the agent tree as stored, so edits made by the routes below
    // show up here.
    serveKey(service, "/v1/agent/config", "config");
    serveKey(service, "/v1/settings/skills", "skills");
    serveKey(service, "/v1/settings/subagents", "subagents");
    serveKey(service, "/v1/quelm/tools", "tools");
    registerLibraryRoutes(service, "skills");
    registerLibraryRoutes(service, "subagents");

    server.Get("/v1/settings", [&service](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        sendJson(res, 200, service.withState([](DevState& s) { return settingsJson(s); }));
    });

    server.Put("/v1/settings", [&service](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        const auto body = parseObject(req.body);
        if (!body) {
            sendError(res, 400, "expected a JSON object");
            return;
        }
        const QString provider = body->value("provider").toString();
        // A provider that is present but not a string converts to an empty string and is refused
        // with 422. An absent provider leaves the stored one unchanged.
        if (body->contains("provider") && provider != "claude" && provider != "codex") {
            sendError(res, 422, "unknown provider");
            return;
        }
        sendJson(res, 200, service.withState([&](DevState& s) {
            QJsonObject& agent = agentState(s);
            QJsonObject stored = agent.value("settings").toObject();
            if (body->contains("provider")) {
                stored.insert("provider", provider);
            }
            // The client names the key as written; the service stores it its own way.
            if (body->contains("codexModel")) {
                // Any JSON value is stored as sent, including null, and settingsJson then echoes
                // it.
                stored.insert("codex_model", body->value("codexModel"));
            }
            agent.insert("settings", stored);
            // The answer is rebuilt by settingsJson, so it shows the effective model as well as
            // the stored keys.
            return settingsJson(s);
        }));
    });

    // This route is not wrapped in an administrator check; mayAdminister lets service
    // administrators and workspace owners or admins through.
    server.Patch("/v1/admin/workspaces/(.+)",
                 [&service](const httplib::Request& req, httplib::Response& res) {
                     if (!service.requireAuthorization(req, res)) {
                         return;
                     }
                     const auto body = parseObject(req.body);
                     if (!body || !body->value("model").isString()) {
                         sendError(res, 400, "expected {\"model\": text}");
                         return;
                     }
                     const QString slug = lastRawSegment(req);
                     const int status = service.withState([&](DevState& s) {
                         // Permission is checked before existence, so a caller without rights gets
                         // 403 even for an unknown slug.
                         if (!mayAdminister(s, slug)) {
                             return 403;
                         }
                         QJsonObject& agent = agentState(s);
                         QJsonObject models = agent.value("workspace_models").toObject();
                         // Only slugs already in workspace_models are accepted, by default acme
                         // and side-project; any other slug gives 404.
                         if (!models.contains(slug)) {
                             return 404;
                         }
                         models.insert(slug, body->value("model"));
                         agent.insert("workspace_models", models);
                         return 200;
                     });
                     if (status != 200) {
                         sendError(res, status, status == 403 ? "forbidden" : "no such workspace");
                         return;
                     }
                     sendJson(res, 200, QJsonObject{{"slug", slug}, {"model", body->value("model")}});
                 });

    // The pattern takes lowercase letters only. A provider missing from the integrations object
    // yields an undefined value, which fails isObject and answers 404.
    server.Get("/v1/integrations/([a-z]+)/status",
               [&service](const httplib::Request& req, httplib::Response& res) {
                   if (!service.requireAuthorization(req, res)) {
                       return;
                   }
                   const QString provider = QString::fromStdString(req.matches[1].str());
                   const QJsonValue status = service.withState([&](DevState& s) {
                       return agentState(s).value("integrations").toObject().value(provider);
                   });
                   if (!status.isObject()) {
                       sendError(res, 404, "no status for this provider");
                       return;
                   }
                   sendJson(res, 200, status);
               });

    server.Delete("/v1/integrations/([a-z]+)/status",
                  [&service](const httplib::Request& req, httplib::Response& res) {
                      if (!service.requireAuthorization(req, res)) {
                          return;
                      }
                      const QString provider = QString::fromStdString(req.matches[1].str());
                      service.withState([&](DevState& s) {
                          QJsonObject& agent = agentState(s);
                          QJsonObject all = agent.value("integrations").toObject();
                          // Replaces the provider's whole object with connected false, dropping
                          // its other fields. A provider that was not present is added, so a later
                          // GET for it answers 200 instead of 404. The route always answers 204.
                          all.insert(provider, QJsonObject{{"connected", false}});
                          agent.insert("integrations", all);
                      });
                      res.status = 204;
                  });

    server.Get("/v1/marketplace/catalog", [&service](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        const QJsonValue entries =
            service.withState([](DevState& s) { return agentState(s).value("catalog"); });
        sendJson(res, 200, QJsonObject{{"entries", entries}});
    });

    server.Post("/v1/marketplace/install", [&service](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        const auto body = parseObject(req.body);
        // catalogId is camelCase in the request and must be a string; the stored installed object
        // uses catalog_id.
        if (!body || !body->value("catalogId").isString()) {
            sendError(res, 400, "expected {\"catalogId\": text}");
            return;
        }
        const QString id = body->value("catalogId").toString();
        const int status = service.withState([&](DevState& s) {
            QJsonObject& agent = agentState(s);
            QJsonArray entries = agent.value("catalog").toArray();
            for (qsizetype i = 0; i < entries.size(); ++i) {
                QJsonObject entry = entries.at(i).toObject();
                if (entry.value("id").toString() != id) {
                    continue;
                }
                // An entry that already carries installed gives 409; an id with no entry falls
                // through the loop to 404.
                if (entry.contains("installed")) {
                    return 409;
                }
                entry.insert(
                    "installed",
                    QJsonObject{{"catalog_id", id},
                                {"enabled", true},
                                {"installed_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
                entries.replace(i, entry);
                agent.insert("catalog", entries);
                return 200;
            }
            return 404;
        });
        if (status != 200) {
            sendError(res, status, status == 409 ? "already installed" : "no such bundle");
            return;
        }
        sendJson(res, 200, QJsonObject{{"ok", true}});
    });

    server.Delete("/v1/marketplace/installed/(.+)",
                  [&service](const httplib::Request& req, httplib::Response& res) {
                      if (!service.requireAuthorization(req, res)) {
                          return;
                      }
                      const QString id = lastRawSegment(req);
                      const bool found = service.withState([&](DevState& s) {
                          QJsonObject& agent = agentState(s);
                          QJsonArray entries = agent.value("catalog").toArray();
                          for (qsizetype i = 0; i < entries.size(); ++i) {
                              QJsonObject entry = entries.at(i).toObject();
                              // The id must exist and be installed; both failures give the same
                              // 404.
                              if (entry.value("id").toString() == id && entry.contains("installed")) {
                                  entry.remove("installed");
                                  entries.replace(i, entry);
                                  agent.insert("catalog", entries);
                                  return true;
                              }
                          }
                          return false;
                      });
                      if (!found) {
                          sendError(res, 404, "not installed");
                          return;
                      }
                      res.status = 204;
                  });
}

} // namespace quelm::dev
