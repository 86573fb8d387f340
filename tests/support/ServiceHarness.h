#pragma once

#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "service/HTTP.h"
#include "service/auth/AuthClient.h"
#include "support/MemoryTokenStore.h"
#include "support/ScriptedAnswer.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace quelm::test {

// The development service in-process and a signed-in client of it, for the agent settings'
// store and screen tests.
class ServiceHarness {
public:
    explicit ServiceHarness(QObject* owner) {
        port = service.start();
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        auth = new AuthClient(std::make_shared<MemoryTokenStore>(), owner);
        api = new APIClient(auth, owner);
        api->setAccessToken(QString::fromStdString(service.issueTokens().first));
    }

    ~ServiceHarness() {
        // Connections the service closed on its side must be dropped before it stops.
        HTTP::manager().clearConnectionCache();
        service.stop();
    }
    ServiceHarness(const ServiceHarness&) = delete;
    ServiceHarness& operator=(const ServiceHarness&) = delete;

    // Fresh demo state, no scripts, empty log.
    void restart() {
        service.clearScripts();
        service.resetState();
        // The fresh state knows no tokens: sign in again.
        api->setAccessToken(QString::fromStdString(service.issueTokens().first));
        service.clearLog();
    }

    // "METHOD target" of every request the client made, in order; "body" appended after a blank
    // when the request had one.
    QStringList log(bool withBodies = false) const {
        QStringList lines;
        for (const auto& r : service.requests()) {
            if (r.path == "/test/fence") {
                continue;
            }
            QString line = QString::fromStdString(r.method + " " + r.target);
            if (withBodies && !r.body.empty()) {
                line += QLatin1Char(' ') + QString::fromStdString(r.body);
            }
            lines << line;
        }
        return lines;
    }

    static dev::ScriptedResponse answer(int status, std::string body, int times = -1,
                                        std::shared_ptr<dev::Gate> gate = nullptr) {
        return scriptedAnswer(status, std::move(body), times, std::move(gate));
    }

    dev::DevService service;
    int port = 0;
    AuthClient* auth = nullptr;
    APIClient* api = nullptr;
};

} // namespace quelm::test
