#pragma once

#include "service/json/JSONReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quelm {

// A member of a workspace; identified by userId.
struct WorkspaceMember {
    QString userId;
    QString displayName;
    QString email;
    QString role;

    static WorkspaceMember decode(const JSONReader& json);
    bool operator==(const WorkspaceMember&) const = default;
};

struct WorkspaceMembersResponse {
    QList<WorkspaceMember> members;

    static WorkspaceMembersResponse decode(const JSONReader& json);
};

// The body of a role change.
struct MemberRolePatch {
    QString role;

    QJsonObject encode() const;
};

} // namespace quelm
