/*
 * Registers the administration console's HTTP routes on the service's server. Each route is
 * wrapped by administratorsOnly, so authorization, the administrator check and the handler run in
 * that order, the last two inside one withState call on the same DevState. Handlers turn the admin
 * fixtures' results into JSON responses and map a nullopt or false result to 404.
 */
#include "devservice/AdminFixtures.h"
#include "devservice/DevService.h"
#include "devservice/RouteHelpers.h"

#include <httplib.h>

#include <QJsonDocument>

#include <functional>

namespace quelm::dev {

namespace {

// Signed-in administrators only: anybody else gets 401 without a valid token, 403 with one.
using Handler = std::function<void(const httplib::Request&, httplib::Response&, DevState&)>;

// The handler is moved into the returned lambda, while the service is captured by reference and
// must outlive the server's use of this lambda. When requireAuthorization returns false, the
// lambda returns without touching the state.
httplib::Server::Handler administratorsOnly(DevService& service, Handler handler) {
    return [&service, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        service.withState([&](DevState& s) {
            if (!admin::isAdministrator(s)) {
                sendJson(res, 403, QJsonObject{{"error", "forbidden: administrators only"}});
                return;
            }
            handler(req, res, s);
        });
    };
}

} // namespace

void registerAdminRoutes(DevService& service) {
    auto& server = service.server();
    server.Get("/v1/admin/overview",
               administratorsOnly(service, [](const httplib::Request&, httplib::Response& res, DevState& s) {
                   sendJson(res, 200, admin::overview(s));
               }));
    server.Get("/v1/admin/users",
               administratorsOnly(service, [](const httplib::Request&, httplib::Response& res, DevState& s) {
                   // The body is already compact JSON bytes, so it is set directly rather than
                   // through sendJson.
                   res.set_content(admin::usersBody(s).toStdString(), "application/json");
               }));
    server.Get("/v1/admin/workspaces",
               administratorsOnly(service, [](const httplib::Request&, httplib::Response& res, DevState& s) {
                   res.set_content(admin::workspacesBody(s).toStdString(), "application/json");
               }));
    // The pattern takes everything after the prefix; the plain list route above does not match it,
    // because .+ needs at least one character.
    server.Get(
        R"(/v1/admin/workspaces/.+)",
        administratorsOnly(service, [](const httplib::Request& req, httplib::Response& res, DevState& s) {
            const QString slug = lastRawSegment(req);
            if (const auto detail = admin::workspaceDetail(s, slug)) {
                sendJson(res, 200, *detail);
            } else {
                sendJson(res, 404, QJsonObject{{"error", "no workspace " + slug}});
            }
        }));
    server.Get("/v1/admin/catalog",
               administratorsOnly(service, [](const httplib::Request&, httplib::Response& res, DevState& s) {
                   sendJson(res, 200, admin::catalog(s));
               }));
    server.Delete(
        R"(/v1/admin/catalog/.+)",
        administratorsOnly(service, [](const httplib::Request& req, httplib::Response& res, DevState& s) {
            const QString id = lastRawSegment(req);
            if (admin::deleteCatalogEntry(s, id)) {
                // Success answers 204 with no body, and the next GET of the catalogue no longer
                // lists the entry.
                res.status = 204;
            } else {
                sendJson(res, 404, QJsonObject{{"error", "no catalog entry " + id}});
            }
        }));
}

} // namespace quelm::dev
