// The development service as the demo runs it: one service per port, and the sign-ins it
// issued kept across a restart in its state file.
#include "devservice/DevService.h"
#include "devservice/ServiceOptions.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

using namespace quelm;

namespace {

// The token endpoint's answer to a refresh: the status and the new refresh token (if any).
std::pair<int, std::string> refresh(int port, const std::string& token) {
    // Posts a refresh_token grant as a form body; -1 and an empty token mean no answer came.
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Post("/auth/oauth2/token",
                                    "grant_type=refresh_token&client_id=quelm-apple&refresh_token=" + token,
                                    "application/x-www-form-urlencoded");
    if (!result) {
        return {-1, {}};
    }
    // A body that is not JSON, or one without refresh_token, gives an empty token.
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    return {result->status, body.value("refresh_token").toString().toStdString()};
}

// A request with the access token `token`; the answer, or nothing when the service is unreachable.
httplib::Result call(int port, const std::string& token, const std::string& method, const std::string& path,
                     const std::string& body = {}) {
    httplib::Client client("127.0.0.1", port);
    // Accept-Encoding offers compression so answersAreNotCompressed can check that the answer
    // stays plain; any method other than DELETE or PATCH is sent as GET.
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
    // No answer gives an empty object, so callers read false or empty values instead of failing.
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
}

QStringList conversationIDs(int port, const std::string& token) {
    QStringList ids;
    const auto result = call(port, token, "GET", "/v1/conversations?limit=100");
    const QJsonDocument doc = result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body))
                                     : QJsonDocument();
    // The list may come as a bare array or as an object holding a conversations array; both are
    // read.
    const QJsonArray rows = doc.isArray() ? doc.array() : doc.object().value("conversations").toArray();
    for (const QJsonValue& row : rows) {
        ids.append(row.toObject().value("id").toString());
    }
    return ids;
}

// Returns the HTTP status of the revocation, or -1 when no answer came.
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
        // start with no argument returns the port it took; on a port already held it returns -1.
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
            // No state file exists yet, so there is no saved port and savedPort gives 0.
            QCOMPARE(service.savedPort(), 0);
            port = service.start();
            QVERIFY(port > 0);
            // One token is spent by a refresh that rotates it into current, and one is revoked
            // outright, so the file holds a rotated, a live and a revoked token.
            retired = service.issueTokens().second;
            auto [status, rotated] = refresh(port, retired);
            QCOMPARE(status, 200);
            current = rotated;
            revoked = service.issueTokens().second;
            QCOMPARE(revoke(port, revoked), 200);
            service.stop();
        }
        // The file holds refresh tokens, so only its owner may read or write it.
        QCOMPARE(QFile::permissions(QString::fromStdString(path)),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);

        dev::DevService restarted;
        restarted.keepStateIn(path);
        // The restarted service finds the old port in the file and takes it again, so the tokens
        // it honours are checked on the same address.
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
        // Only the same user with SignInsAndData keeps the deletion; fresh data, another user or
        // sign-ins only bring the deleted conversation back.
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
            // No file exists yet, so nothing is taken over; after the restart keepStateIn reports
            // whether the saved data was kept.
            QVERIFY(!service.keepStateIn(path, Kept::SignInsAndData, "admin"));
            const int port = service.start();
            const std::string token = service.issueTokens().first;
            const QStringList ids = conversationIDs(port, token);
            QVERIFY(ids.size() > 1);
            before = int(ids.size());
            deleted = ids.first();
            const auto removed = call(port, token, "DELETE", "/v1/conversations/" + deleted.toStdString());
            // Any 2xx status counts as deleted.
            QVERIFY(removed && removed->status / 100 == 2);
            service.stop();
        }
        dev::DevService restarted;
        QCOMPARE(restarted.keepStateIn(path, Kept(kept), ownerAfterRestart.toStdString()), deletionKept);
        const int port = restarted.start();
        const std::string token = restarted.issueTokens().first;
        const QStringList ids = conversationIDs(port, token);
        QCOMPARE(ids.contains(deleted), !deletionKept);
        // Without kept data the list is the demo's starting list again, with as many conversations
        // as before the deletion.
        QCOMPARE(int(ids.size()), deletionKept ? before - 1 : before);
    }

    // A scripted answer in pieces to a request whose body the service left unread ends in
    // order: a client that reads only after the service is done still gets all of it.
    void aLateReaderGetsAScriptedAnswerWhole() {
        dev::DevService service;
        const int port = service.start();
        dev::ScriptedResponse script;
        script.contentType = "text/event-stream";
        // 64 SSE frames of 1000 letters each, about 64 KB in all.
        for (int i = 0; i < 64; ++i) {
            script.chunks.push_back("data: " + std::string(1000, char('a' + i % 26)) + "\n\n");
        }
        service.script("POST", "/v1/chat", script);

        // A raw socket instead of httplib, so the test decides that nothing is read until the
        // service has closed its side.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // More body than the service reads with the request's head.
        const std::string body = "{\"messages\":[],\"pad\":\"" + std::string(12000, 'x') + "\"}";
        const std::string request = "POST /v1/chat HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process; the whole
        // request must go out in this one send.
        QCOMPARE(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));

        // Nothing is read until the service has ended the connection.
        pollfd ended{fd, POLLRDHUP, 0};
        // POLLRDHUP or POLLHUP marks the service's end of the connection; the test waits for it up
        // to 20000 ms.
        QTRY_VERIFY_WITH_TIMEOUT((::poll(&ended, 1, 0) == 1 && (ended.revents & (POLLRDHUP | POLLHUP | POLLERR))), 20000);
        std::string answer;
        char buffer[16384];
        ssize_t n = 0;
        // recv returns 0 on the peer's orderly close and a negative value on an error, whose errno
        // is saved before close runs.
        while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
            answer.append(buffer, size_t(n));
        }
        const int error = n < 0 ? errno : 0;
        ::close(fd);
        QCOMPARE(error, 0);
        // A chunked body ends with the zero-size chunk, so this ending shows every chunk arrived;
        // on failure the message shows the last 40 bytes.
        QVERIFY2(answer.ends_with("0\r\n\r\n"), answer.substr(answer.size() > 40 ? answer.size() - 40 : 0).c_str());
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
        // With no Content-Encoding header the body came as it was sent.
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
        // The first round sees the demo's starting connection; its DELETE disconnects, so in the
        // second round both routes must report false.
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
        // A wrong type, an array with a number and null, and a cut-off string: the file cannot be
        // read as a state.
        file.write("{\"port\": \"x\", \"refreshTokens\": [1, null, \"");
        file.close();

        dev::DevService service;
        service.keepStateIn(path.toStdString());
        QCOMPARE(service.savedPort(), 0);
        const int port = service.start();
        QVERIFY(port > 0);
        // withState passes the service's state to the function and returns its result; nothing
        // from the damaged file survives.
        QCOMPARE(service.withState([](dev::DevState& s) { return s.refreshTokens.size(); }), size_t(0));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The port the service took is in the file again, so it was rewritten as valid JSON.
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
            // Each frame line starts with "data: "; lines that are blank or not JSON give an empty
            // object, which the type check skips.
            const QJsonObject frame = QJsonDocument::fromJson(line.mid(int(qstrlen("data: ")))).object();
            const QString type = frame.value("type").toString();
            if (type == "tool-output-available" || type == "tool-output-error") {
                // A call that gave its output has no errorText, so it maps to an empty string.
                live.insert(frame.value("toolCallId").toString(), frame.value("errorText").toString());
            }
        }
        // The stream must hold at least one successful and one failed call, so the comparison
        // covers both kinds.
        QVERIFY(live.values().contains(QString()));
        QVERIFY(live.size() > live.values().count(QString()));

        // The chat answer's x-conversation-id header names the conversation whose stored messages
        // are read back.
        const std::string id = streamed->get_header_value("x-conversation-id");
        const auto messages = call(port, token, "GET", "/v1/conversations/" + id + "/messages");
        QVERIFY(messages);
        QMap<QString, QString> stored;
        for (const QJsonValue& message :
             QJsonDocument::fromJson(QByteArray::fromStdString(messages->body)).array()) {
            for (const QJsonValue& value : message.toObject().value("parts").toArray()) {
                const QJsonObject part = value.toObject();
                // Stored tool calls are parts of type dynamic-tool; a missing errorText maps to an
                // empty string, as for the streamed calls.
                if (part.value("type") == QLatin1String("dynamic-tool")) {
                    stored.insert(part.value("toolCallId").toString(), part.value("errorText").toString());
                }
            }
        }
        QCOMPARE(stored, live);
    }

    // Every option the demo and scripts/run pass, and a clear refusal of anything else.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("outcome"); // the options read, or the error
        // The defaults: port 0, a 15 ms pause between frames, no state file, and the admin user.
        QTest::newRow("none") << QStringList{} << "port 0, pause 15, state -, admin";
        QTest::newRow("every option")
            << QStringLiteral("--port 8123 --frame-pause-ms 0 --state /tmp/s.json --fresh --user plain")
                   .split(' ')
            << "port 8123, pause 0, state /tmp/s.json, fresh, plain";
        QTest::newRow("a value after =")
            << QStringList{"--port=65535", "--user=admin"} << "port 65535, pause 15, state -, admin";
        QTest::newRow("help") << QStringList{"--help"} << "help";
        QTest::newRow("short help") << QStringList{"-h"} << "help";
        QTest::newRow("port not a number")
            << QStringList{"--port", "abc"} << "--port takes a port number from 0 to 65535, not 'abc'.";
        QTest::newRow("port out of range")
            << QStringList{"--port", "65536"} << "--port takes a port number from 0 to 65535, not '65536'.";
        QTest::newRow("port with more after the number")
            << QStringList{"--port", "80x"} << "--port takes a port number from 0 to 65535, not '80x'.";
        QTest::newRow("negative pause")
            << QStringList{"--frame-pause-ms", "-5"}
            << "--frame-pause-ms takes a number of milliseconds, 0 or more, not '-5'.";
        QTest::newRow("unknown user")
            << QStringList{"--user", "root"} << "--user takes admin or plain, not 'root'.";
        QTest::newRow("empty state") << QStringList{"--state", ""} << "--state takes the path of a file.";
        QTest::newRow("unknown option") << QStringList{"--prot", "8123"} << "Unknown option 'prot'.";
        QTest::newRow("missing value") << QStringList{"--port"} << "Missing value after '--port'.";
        QTest::newRow("stray argument") << QStringList{"8123"} << "Unexpected argument '8123'.";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, outcome);
        // The program name comes first, as in argv; the result holds either the options or the
        // error text.
        const auto parsed = dev::ServiceOptions::parse(QStringList{"quelm-devservice"} + arguments);
        if (const QString* error = std::get_if<QString>(&parsed)) {
            QCOMPARE(*error, outcome);
            return;
        }
        const auto& options = std::get<dev::ServiceOptions>(parsed);
        // Help wins over the other options, which are then not compared.
        if (options.help) {
            QCOMPARE(QStringLiteral("help"), outcome);
            return;
        }
        // Renders the options in the rows' format: an empty state path prints as -, fresh appears
        // only when set, and the user comes last.
        QStringList read{QStringLiteral("port %1").arg(options.port),
                         QStringLiteral("pause %1").arg(options.framePauseMs),
                         "state " + (options.stateFile.empty() ? QStringLiteral("-")
                                                               : QString::fromStdString(options.stateFile))};
        if (options.fresh) {
            read << "fresh";
        }
        read << (options.plainUser ? "plain" : "admin");
        QCOMPARE(read.join(", "), outcome);
    }

    // The program ends at once on a bad command line, saying why, and prints its options on --help.
    void theProgramsCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // how its output begins
        QTest::newRow("bad value")
            << QStringList{"--port", "abc"} << 2
            << "quelm-devservice: --port takes a port number from 0 to 65535, not 'abc'.\n"
               "Try 'quelm-devservice --help'.";
        QTest::newRow("unknown option")
            << QStringList{"--verbose"} << 2 << "quelm-devservice: Unknown option 'verbose'.";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "usage: quelm-devservice [--port N]";
    }
    void theProgramsCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const QString program = qEnvironmentVariable("QUELM_DEVSERVICE_BINARY");
        QVERIFY2(!program.isEmpty(), "QUELM_DEVSERVICE_BINARY names the program (ctest sets it)");
        QProcess process;
        process.start(program, arguments);
        // Up to 60 s for the program to end; a program that keeps running fails the test.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        // Errors go to standard error with code 2 and help to standard output with 0, so the
        // expected code picks the stream.
        const QString text = QString::fromLocal8Bit(exitCode == 0 ? process.readAllStandardOutput()
                                                                  : process.readAllStandardError());
        QVERIFY2(text.startsWith(output), qPrintable(text));
    }
};

QTEST_MAIN(TestDevService)
#include "tst_devservice.moc"
