#pragma once

#include "devservice/Gate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quelm::dev {

// One stored conversation: its list row and its messages as the service stores them
// (objects with "id", "role" and "parts").
struct DevConversation {
    QString id;
    QString channel = QStringLiteral("chat_ui");
    std::optional<QString> title;
    std::optional<QString> summary;
    QString createdAt;
    QJsonArray messages;
    // The workspace it was held in; listed only there. Absent: listed in every workspace.
    std::optional<QString> workspaceId;
};

// The service's in-memory state. Guarded by DevService's mutex: use DevService::withState.
struct DevState {
    // The answer of GET /v1/me for the signed-in user (snake_case keys).
    QJsonObject me;
    // Newest first, as the service lists them.
    std::vector<DevConversation> conversations;
    // Access tokens the REST and chat routes accept.
    std::set<std::string> accessTokens;
    // Refresh tokens that can still be exchanged (each one works once).
    std::set<std::string> refreshTokens;
    // Authorization codes issued by the sign-in page: code → {challenge, redirect_uri}.
    std::map<std::string, std::pair<std::string, std::string>> authorizationCodes;
    // Every token and authorization code handed out, in order, also those since retired: what
    // must never show up in the client's output or files.
    std::vector<std::string> issuedSecrets;
    // Refresh tokens the client revoked, in order.
    std::vector<std::string> revokedTokens;
    // Free room for routes that need a little more state (keyed by route area).
    std::map<std::string, QJsonObject> extras;
    // When set, every frame of the scripted agent's answers waits here before it is sent.
    std::shared_ptr<Gate> chatFrameGate;
};

} // namespace quelm::dev
