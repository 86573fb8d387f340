/*
 * Encodes the switch body as a one-key object holding the chosen workspace id.
 */
#include "service/records/SwitchWorkspaceRequest.h"

namespace quelm {

QJsonObject SwitchWorkspaceRequest::encode() const {
    return QJsonObject{{QStringLiteral("workspaceId"), workspaceId}};
}

} // namespace quelm
