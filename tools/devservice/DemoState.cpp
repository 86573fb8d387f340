#include "devservice/DevService.h"

#include <QJsonArray>

namespace quelm::dev {

void loadDemoState(DevState& state)
{
    QJsonArray workspaces{
        QJsonObject{{"id", "ws_1"}, {"slug", "acme"}, {"name", "Acme"}, {"role", "owner"}},
        QJsonObject{{"id", "ws_2"}, {"slug", "side-project"}, {"name", "Side Project"}, {"role", "member"}},
    };
    state.me = QJsonObject{
        {"user_id", "usr_1"},
        {"person_id", "per_1"},
        {"workspace_id", "ws_1"},
        {"workspaces", workspaces},
        {"user", QJsonObject{{"name", "Ada Lovelace"}, {"email", "ada@example.com"}, {"image", QJsonValue()}}},
        {"is_admin", false},
    };
}

} // namespace quelm::dev
