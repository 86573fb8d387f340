// The development service as the demo runs it: one service per port.
#include "devservice/DevService.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quelm;

namespace {

// The token endpoint's answer to a refresh: the status and the new refresh token (if any).
std::pair<int, std::string> refresh(int port, const std::string& token) {
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Post("/auth/oauth2/token",
                                    "grant_type=refresh_token&client_id=quelm-apple&refresh_token=" + token,
                                    "application/x-www-form-urlencoded");
    if (!result) {
        return {-1, {}};
    }
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    return {result->status, body.value("refresh_token").toString().toStdString()};
}

} // namespace

class TestDevService : public QObject {
    Q_OBJECT
private slots:
    // A second service on a port that one already holds fails instead of sharing its requests.
    void aTakenPortIsRefused() {
        dev::DevService first;
        const int port = first.start();
        QVERIFY(port > 0);
        dev::DevService second;
        QCOMPARE(second.start(port), -1);
        QCOMPARE(refresh(port, "unknown").first, 400); // the first one still answers
    }
};

QTEST_MAIN(TestDevService)
#include "tst_devservice.moc"
