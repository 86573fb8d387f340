#include "devservice/DevService.h"

#include <httplib.h>

#include <QJsonDocument>

namespace quelm::dev {

void registerRestRoutes(DevService& service)
{
    service.server().Get("/v1/me", [&service](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        const QJsonObject me = service.withState([](DevState& s) { return s.me; });
        res.set_content(QJsonDocument(me).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    });
}

} // namespace quelm::dev
