#include "workspace/WorkspaceRoles.h"

#include <QCoreApplication>

namespace quelm {

QList<WorkspaceRoles::Choice> WorkspaceRoles::choices() {
    return {{QCoreApplication::translate("WorkspaceRoles", "Member"), QStringLiteral("member")},
            {QCoreApplication::translate("WorkspaceRoles", "Admin"), QStringLiteral("admin")}};
}

QString WorkspaceRoles::capitalized(const QString& role) {
    QString out = role.toLower();
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (wordStart) {
                c = c.toUpper();
            }
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

} // namespace quelm
