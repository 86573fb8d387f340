// The development service as the demo runs it: one service per port, and the sign-ins it
// issued kept across a restart in its state file.
#include "devservice/DevService.h"

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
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

int revoke(int port, const std::string& token) {
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Post("/auth/oauth2/revoke", "client_id=quelm-apple&token=" + token,
                                    "application/x-www-form-urlencoded");
    return result ? result->status : -1;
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

    void aRestartedServiceHonoursWhatItIssued() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("state.json").toStdString();
        std::string current;
        std::string retired;
        std::string revoked;
        int port = 0;
        {
            dev::DevService service;
            service.keepStateIn(path);
            QCOMPARE(service.savedPort(), 0);
            port = service.start();
            QVERIFY(port > 0);
            retired = service.issueTokens().second;
            auto [status, rotated] = refresh(port, retired);
            QCOMPARE(status, 200);
            current = rotated;
            revoked = service.issueTokens().second;
            QCOMPARE(revoke(port, revoked), 200);
            service.stop();
        }
        QCOMPARE(QFile::permissions(QString::fromStdString(path)),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);

        dev::DevService restarted;
        restarted.keepStateIn(path);
        QCOMPARE(restarted.savedPort(), port);
        QCOMPARE(restarted.start(restarted.savedPort()), port);
        QCOMPARE(refresh(port, retired).first, 400);
        QCOMPARE(refresh(port, revoked).first, 400);
        QCOMPARE(refresh(port, current).first, 200);
        QCOMPARE(refresh(port, current).first, 400); // still once only
    }

    // A damaged file is an empty one, and the next exchange writes a good one.
    void aDamagedStateFileStartsEmpty() {
        QTemporaryDir dir;
        const QString path = dir.filePath("state.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"port\": \"x\", \"refreshTokens\": [1, null, \"");
        file.close();

        dev::DevService service;
        service.keepStateIn(path.toStdString());
        QCOMPARE(service.savedPort(), 0);
        const int port = service.start();
        QVERIFY(port > 0);
        QCOMPARE(service.withState([](dev::DevState& s) { return s.refreshTokens.size(); }), size_t(0));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(saved.readAll()).object().value("port").toInt(), port);
    }
};

QTEST_MAIN(TestDevService)
#include "tst_devservice.moc"
