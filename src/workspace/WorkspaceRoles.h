#pragma once

#include <QList>
#include <QString>

namespace quelm {

// Workspace roles are the service's exact words "owner", "admin" and "member".
class WorkspaceRoles {
public:
    struct Choice {
        QString label;
        QString value;
    };
    // What a role picker offers; nobody is made owner from here.
    static QList<Choice> choices();
    // Each word's first letter upper case, the rest lower case: "ADMIN" shows "Admin".
    static QString capitalized(const QString& role);
};

} // namespace quelm
