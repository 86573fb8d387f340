/*
 * Gives a role picker translated labels paired with the service's role values, and shows any role
 * string in capitalized form.
 */
#include "workspace/WorkspaceRoles.h"

#include "ui/CapitalizedWords.h"

#include <QCoreApplication>

namespace quelm {

QList<WorkspaceRoles::Choice> WorkspaceRoles::choices() {
    return {{QCoreApplication::translate("WorkspaceRoles", "Member"), QStringLiteral("member")},
            {QCoreApplication::translate("WorkspaceRoles", "Admin"), QStringLiteral("admin")}};
}

QString WorkspaceRoles::capitalized(const QString& role) {
    return capitalizedWords(role);
}

} // namespace quelm
