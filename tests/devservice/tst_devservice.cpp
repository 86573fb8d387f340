// The development service as the demo runs it: one service per port, and the sign-ins it
// issued kept across a restart in its state file.
#include "devservice/DevService.h"

#include <httplib.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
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

// A request with the access token `token`; the answer, or nothing when the service is unreachable.
httplib::Result call(int port, const std::string& token, const std::string& method, const std::string& path,
                     const std::string& body = {}) {
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers headers{{"Authorization", "Bearer " + token}, {"Accept-Encoding", "gzip, deflate, br"}};
    if (method == "DELETE") {
        return client.Delete(path.c_str(), headers);
    }
    if (method == "PATCH") {
        return client.Patch(path.c_str(), headers, body, "application/json");
    }
    return client.Get(path.c_str(), headers);
}

QJsonObject jsonOf(const httplib::Result& result) {
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
}

QStringList conversationIDs(int port, const std::string& token) {
    QStringList ids;
    const auto result = call(port, token, "GET", "/v1/conversations?limit=100");
    const QJsonDocument doc = result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body))
                                     : QJsonDocument();
    const QJsonArray rows = doc.isArray() ? doc.array() : doc.object().value("conversations").toArray();
    for (const QJsonValue& row : rows) {
        ids.append(row.toObject().value("id").toString());
    }
    return ids;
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

    // The demo keeps what the user changed across a restart, unless it is asked to start afresh
    // or was saved for another user.
    void theDemoKeepsItsChanges_data() {
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("ownerAfterRestart");
        QTest::addColumn<bool>("deletionKept");
        using Kept = dev::DevService::KeptState;
        QTest::newRow("same user") << int(Kept::SignInsAndData) << "admin" << true;
        QTest::newRow("fresh") << int(Kept::SignInsAndFreshData) << "admin" << false;
        QTest::newRow("another user") << int(Kept::SignInsAndData) << "plain" << false;
        QTest::newRow("sign-ins only") << int(Kept::SignIns) << "admin" << false;
    }
    void theDemoKeepsItsChanges() {
        QFETCH(int, kept);
        QFETCH(QString, ownerAfterRestart);
        QFETCH(bool, deletionKept);
        using Kept = dev::DevService::KeptState;
        QTemporaryDir dir;
        const std::string path = dir.filePath("state.json").toStdString();
        QString deleted;
        int before = 0;
        {
            dev::DevService service;
            QVERIFY(!service.keepStateIn(path, Kept::SignInsAndData, "admin"));
            const int port = service.start();
            const std::string token = service.issueTokens().first;
            const QStringList ids = conversationIDs(port, token);
            QVERIFY(ids.size() > 1);
            before = int(ids.size());
            deleted = ids.first();
            const auto removed = call(port, token, "DELETE", "/v1/conversations/" + deleted.toStdString());
            QVERIFY(removed && removed->status / 100 == 2);
            service.stop();
        }
        dev::DevService restarted;
        QCOMPARE(restarted.keepStateIn(path, Kept(kept), ownerAfterRestart.toStdString()), deletionKept);
        const int port = restarted.start();
        const std::string token = restarted.issueTokens().first;
        const QStringList ids = conversationIDs(port, token);
        QCOMPARE(ids.contains(deleted), !deletionKept);
        QCOMPARE(int(ids.size()), deletionKept ? before - 1 : before);
    }

    // Answers go out uncompressed even to a client that accepts compression: on the loopback
    // interface compressing costs far more time than it saves.
    void answersAreNotCompressed() {
        dev::DevService service;
        const int port = service.start();
        const std::string token = service.issueTokens().first;
        const auto result = call(port, token, "GET", "/v1/conversations?limit=100");
        QVERIFY(result);
        QCOMPARE(result->status, 200);
        QVERIFY(!result->has_header("Content-Encoding"));
        QVERIFY(!conversationIDs(port, token).isEmpty());
        // The request log still shows what the client sent.
        QVERIFY(service.requests("GET", "/v1/conversations").front().hasHeader("Accept-Encoding"));
    }

    // The profile reports the Google connection the integrations routes hold, before and after
    // a disconnect, so the profile and the integrations screens never disagree.
    void theProfileAgreesWithTheIntegrations() {
        dev::DevService service;
        const int port = service.start();
        const std::string token = service.issueTokens().first;
        for (int round = 0; round < 2; ++round) {
            const bool connected =
                jsonOf(call(port, token, "GET", "/v1/integrations/google/status")).value("connected").toBool();
            const bool profileSays = jsonOf(call(port, token, "GET", "/v1/me/profile"))
                                         .value("integrations")
                                         .toObject()
                                         .value("google_connected")
                                         .toBool();
            QCOMPARE(profileSays, connected);
            QCOMPARE(connected, round == 0); // the demo starts connected
            QVERIFY(call(port, token, "DELETE", "/v1/integrations/google/status"));
        }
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

    // The stored answer says of each tool call what the streamed one said: a call that failed
    // keeps its error, so a conversation opened again shows it failed.
    void toolCallsAreStoredAsTheyStreamed() {
        dev::DevService service;
        const int port = service.start();
        const std::string token = service.issueTokens().first;
        httplib::Client client("127.0.0.1", port);
        const QJsonObject question{
            {"messages", QJsonArray{QJsonObject{
                             {"role", "user"},
                             {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Tools?"}}}}}}}};
        const auto streamed = client.Post("/v1/chat", {{"Authorization", "Bearer " + token}},
                                          QJsonDocument(question).toJson().toStdString(), "application/json");
        QVERIFY(streamed);
        QCOMPARE(streamed->status, 200);
        // Call id → its error, or empty for one that gave its output.
        QMap<QString, QString> live;
        for (const QByteArray& line : QByteArray::fromStdString(streamed->body).split('\n')) {
            const QJsonObject frame = QJsonDocument::fromJson(line.mid(int(qstrlen("data: ")))).object();
            const QString type = frame.value("type").toString();
            if (type == "tool-output-available" || type == "tool-output-error") {
                live.insert(frame.value("toolCallId").toString(), frame.value("errorText").toString());
            }
        }
        QVERIFY(live.values().contains(QString()));
        QVERIFY(live.size() > live.values().count(QString()));

        const std::string id = streamed->get_header_value("x-conversation-id");
        const auto messages = call(port, token, "GET", "/v1/conversations/" + id + "/messages");
        QVERIFY(messages);
        QMap<QString, QString> stored;
        for (const QJsonValue& message : QJsonDocument::fromJson(QByteArray::fromStdString(messages->body)).array()) {
            for (const QJsonValue& value : message.toObject().value("parts").toArray()) {
                const QJsonObject part = value.toObject();
                if (part.value("type") == QLatin1String("dynamic-tool")) {
                    stored.insert(part.value("toolCallId").toString(), part.value("errorText").toString());
                }
            }
        }
        QCOMPARE(stored, live);
    }
};

QTEST_MAIN(TestDevService)
#include "tst_devservice.moc"
