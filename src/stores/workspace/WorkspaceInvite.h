#pragma once

#include "service/json/JSONReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// A pending invitation to a workspace; identified by id.
struct WorkspaceInvite {
    QString id;
    QString email;
    QString role;
    std::optional<QString> expiresAt;

    static WorkspaceInvite decode(const JSONReader& json);
    bool operator==(const WorkspaceInvite&) const = default;
};

struct WorkspaceInvitesResponse {
    QList<WorkspaceInvite> invites;

    static WorkspaceInvitesResponse decode(const JSONReader& json);
};

// The body of an invitation: e-mail first, then role.
struct CreateInviteRequest {
    QString email;
    QString role;

    QJsonObject encode() const;
};

// The service's per-address outcome of an invitation.
struct CreateInviteResult {
    struct Invited {
        QString email;
        QString inviteId;
        static Invited decode(const JSONReader& json);
    };
    struct Failed {
        QString email;
        QString reason;
        static Failed decode(const JSONReader& json);
    };
    QList<Invited> invited;
    QList<Failed> failed;

    static CreateInviteResult decode(const JSONReader& json);
};

} // namespace quelm
