#include "support/AppSession.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace quelm;

// The real binary when the world around it fails: a connection that drops in the middle of an
// answer, the process killed while it writes its conversation cache, a service that is down
// when the app starts, and a desktop without any Secret Service. Each step starts where the one
// before left the app (signed in, with a cached conversation, its token in the keychain). At the
// end, no token, code or verifier the service issued may appear in anything the app printed or
// in any file it wrote.
class TestFaultsEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        QVERIFY(m_scratch.isValid());
    }

    // The partial answer stays with a clear error; Retry asks again and the answer comes whole.
    void connectionDropsMidAnswer() {
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));

        dev::ScriptedResponse broken;
        broken.contentType = "text/event-stream";
        broken.headers = {{"x-conversation-id", "conv_dropped_answer"}};
        broken.chunks = {frame(R"({"type":"start"})"), frame(R"({"type":"text-start","id":"t1"})"),
                         frame(R"({"type":"text-delta","id":"t1","delta":"Partial answer "})"),
                         frame(R"({"type":"text-delta","id":"t1","delta":"before the drop"})"),
                         "data: {\"type\":\"text-del"};
        broken.dropConnection = true;
        // The answer arrives piece by piece, each once the app has shown the one before: a close
        // that comes in one read with the text makes the network stack take the cut answer for
        // a whole one.
        auto pieces = std::make_shared<dev::Gate>();
        broken.chunkGate = pieces;
        broken.times = 1;
        m_session.service().script("POST", "/v1/chat", broken);

        QVERIFY(m_session.ask("What breaks first?"));
        pieces->release(3);
        QVERIFY2(m_session.waitForLine("[StateTrace] streamed 15"), qPrintable(m_session.output()));
        pieces->release();
        QVERIFY2(m_session.waitForLine("[StateTrace] streamed 30"), qPrintable(m_session.output()));
        pieces->open();
        const QString error = m_session.latestLine("[StateTrace] lastError ", "[StateTrace] lastError none");
        if (error != QStringLiteral("[StateTrace] lastError The network connection was lost.")) {
            qWarning().noquote() << m_session.output() << requestLog();
        }
        QCOMPARE(error, QStringLiteral("[StateTrace] lastError The network connection was lost."));
        QVERIFY(m_session.waitForLine("[StateTrace] answer Partial answer before the drop"));
        QVERIFY(m_session.waitForLine("[StateTrace] isStreaming false"));
        QVERIFY(m_session.screenshot("fault-dropped-answer.png"));

        const size_t asked = m_session.service().requests("POST", "/v1/chat").size();
        QVERIFY(m_session.clickButton("retryButton"));
        QVERIFY2(
            !m_session.latestLine("[StateTrace] answer Here is a short answer about **What breaks first?**")
                 .isEmpty(),
            qPrintable(m_session.output()));
        QVERIFY(m_session.waitForLine("[StateTrace] isStreaming false"));
        QCOMPARE(m_session.latestLine("[StateTrace] lastError "),
                 QStringLiteral("[StateTrace] lastError none"));
        QCOMPARE(m_session.service().requests("POST", "/v1/chat").size(), asked + 1);
        // The retried answer finished, so the cache now holds this conversation.
        QVERIFY(QTest::qWaitFor([&] { return cacheBytes().contains("conv_dropped_answer"); },
                                test::patience(30000)));
        QVERIFY(m_session.screenshot("fault-retried-answer.png"));
    }

    void killedWhileTheCacheIsWritten_data() {
        QTest::addColumn<QString>("stallAt");
        QTest::addColumn<bool>("expectNew");
        // The new copy exists only as an unnamed file: the old one is what the next start finds.
        QTest::newRow("before the copy is on disk") << "fdatasync,fsync" << false;
        // The new copy lies complete beside the old one under a temporary name.
        QTest::newRow("before the swap") << "rename,renameat,renameat2" << false;
        QTest::newRow("after the swap") << QString() << true;
    }

    // The next start finds the old or the new conversation, never a broken one.
    void killedWhileTheCacheIsWritten() {
        QFETCH(QString, stallAt);
        QFETCH(bool, expectNew);
        if (QStandardPaths::findExecutable("strace").isEmpty()) {
            QSKIP("strace is not installed");
        }
        const QByteArray before = cacheBytes();
        QVERIFY2(!before.isEmpty(), "no cached conversation to begin with");
        const QString conversationID =
            QJsonDocument::fromJson(before).object().value("conversationID").toString();
        QVERIFY(!conversationID.isEmpty());

        QVERIFY(m_session.start());
        QVERIFY2(m_session.waitForLine("[StateTrace] main page shell"), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForLine("[StateTrace] conversationID " + conversationID));

        std::unique_ptr<QProcess> tracer;
        const QString traceLog = m_scratch.filePath(QString("strace-%1.log").arg(++m_traces));
        if (!stallAt.isEmpty()) {
            // Every one of these calls waits two minutes: the test kills the app long before.
            tracer = std::make_unique<QProcess>();
            tracer->start("strace", {"-f", "-y", "-o", traceLog, "-e", "trace=" + stallAt, "-e",
                                     "inject=" + stallAt + ":delay_enter=120000000", "-p",
                                     QString::number(m_session.process()->processId())});
            QVERIFY(tracer->waitForStarted(10000));
            QByteArray attached;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             attached += tracer->readAllStandardError();
                             return attached.contains("attached") || tracer->state() == QProcess::NotRunning;
                         },
                         test::patience(20000)),
                     attached.constData());
            QVERIFY2(tracer->state() == QProcess::Running, attached.constData());
        }

        const QString question = QString("Which copy survives %1?").arg(m_traces);
        QVERIFY(m_session.ask(question));
        const QString dataDir = QFileInfo(cachePath()).absolutePath();
        if (tracer) {
            // Held inside the call that touches the cache; nothing else in the data folder calls it.
            const QRegularExpression held("^\\d+\\s+(" + QString(stallAt).replace(',', '|') + ")\\(.*" +
                                          QRegularExpression::escape(dataDir));
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             QFile log(traceLog);
                             if (!log.open(QIODevice::ReadOnly)) {
                                 return false;
                             }
                             const QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
                             return std::any_of(lines.begin(), lines.end(),
                                                [&](const QString& l) { return held.match(l).hasMatch(); });
                         },
                         test::patience(60000)),
                     qPrintable(m_session.output()));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return cacheBytes().contains(question.toUtf8()); },
                                    test::patience(60000)));
        }
        m_session.process()->kill();
        if (tracer) {
            // The app dies at once, but only its tracer can let its parent see that; the pending
            // kill ends the app before it runs another instruction once the tracer is gone.
            tracer->kill();
            QVERIFY(tracer->waitForFinished(20000));
        }
        QVERIFY(m_session.process()->waitForFinished(20000));

        const QByteArray after = cacheBytes();
        if (expectNew) {
            QVERIFY(after.contains(question.toUtf8()));
        } else {
            QCOMPARE(after, before);
        }
        // The next start shows that conversation.
        QVERIFY(m_session.start());
        QVERIFY2(m_session.waitForLine("[StateTrace] conversationID " + conversationID),
                 qPrintable(m_session.output()));
        QVERIFY(m_session.waitForLine("[StateTrace] main page shell"));
        m_session.stop();
    }

    // The token stays; the error says what happened; Try again signs in once the service is back.
    void startsWhileTheServiceIsDown() {
        dev::DevService& service = m_session.service();
        const int port = service.port();
        service.stop();

        QVERIFY(m_session.start());
        QVERIFY2(m_session.waitForLine("[StateTrace] authStatus error"), qPrintable(m_session.output()));
        const QString error = m_session.latestLine("[StateTrace] authError ");
        QCOMPARE(error, QStringLiteral("[StateTrace] authError Could not connect to the server."));
        QVERIFY(m_session.screenshot("fault-service-down.png"));

        QCOMPARE(service.start(port), port);
        service.clearLog();
        QVERIFY(m_session.clickButton("tryAgainButton"));
        QVERIFY2(m_session.waitForLine("[StateTrace] authStatus loggedIn"), qPrintable(m_session.output()));
        QVERIFY(m_session.waitForLine("[StateTrace] main page shell"));
        // Signed in with the kept token: one refresh, no browser.
        const auto exchanges = service.requests("POST", "/auth/oauth2/token");
        QCOMPARE(exchanges.size(), size_t(1));
        QVERIFY(QString::fromStdString(exchanges.front().body).contains("grant_type=refresh_token"));
        QCOMPARE(service.requests("GET", "/auth/oauth2/authorize").size(), size_t(0));
        m_session.stop();
    }

    // Sign-in works for the session and says it will not be remembered; the next start asks again.
    void signsInWithoutASecretService() {
        QVERIFY(m_session.useBusWithoutSecretService());
        const auto restore = qScopeGuard([&] { m_session.useDesktopBus(); });

        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(m_session.waitForLine("[StateTrace] lastError Your sign-in could not be saved to the system "
                                       "keychain; you will need to sign in again next time."),
                 qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("fault-no-secret-service.png"));

        QVERIFY(m_session.start());
        QVERIFY2(m_session.waitForLine("[StateTrace] main page login"), qPrintable(m_session.output()));
        m_session.stop();
    }

    // Runs last: everything the app printed in every start above, and every file it wrote.
    void noSecretInOutputOrFiles() {
        m_session.stop();
        const std::vector<std::string> secrets = m_session.issuedSecrets();
        const auto count = [&](const char* prefix) {
            return std::count_if(secrets.begin(), secrets.end(),
                                 [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
        };
        // Codes, access and refresh tokens from the sign-ins and refreshes above, and the verifiers.
        QVERIFY(count("code_") >= 2);
        QVERIFY(count("at_") >= 3);
        QVERIFY(count("rt_") >= 3);
        QVERIFY(secrets.size() > size_t(count("code_") + count("at_") + count("rt_")));

        std::vector<std::pair<QString, QByteArray>> written{{"output", m_session.allOutput().toUtf8()}};
        const QString home = m_session.homePath();
        QDirIterator files(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The test's own browser log, not the app's.
            if (path.startsWith(home + "/bin/")) {
                continue;
            }
            QFile file(path);
            if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
                written.emplace_back(QDir(home).relativeFilePath(path), file.readAll());
            }
        }
        QVERIFY(std::any_of(written.begin(), written.end(),
                            [](const auto& w) { return w.first.endsWith("last-conversation.json"); }));
        for (const auto& [where, bytes] : written) {
            const std::optional<std::string> secret = m_session.leakedSecret(bytes);
            QVERIFY2(!secret,
                     qPrintable(QString("a secret issued by the service (%1…) is in %2")
                                    .arg(QString::fromStdString(secret.value_or("").substr(0, 5)), where)));
        }
    }

private:
    static std::string frame(const char* json) { return std::string("data: ") + json + "\n\n"; }

    // What the service was asked, for failure messages.
    QString requestLog() {
        QString log = QStringLiteral("requests:\n");
        for (const auto& request : m_session.service().requests()) {
            log += QString::fromStdString(request.method + " " + request.target) + '\n';
        }
        return log;
    }

    QString cachePath() {
        QDirIterator it(m_session.homePath(), {"last-conversation.json"}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    QByteArray cacheBytes() {
        const QString path = cachePath();
        QFile file(path);
        return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::AppSession m_session;
    QTemporaryDir m_scratch;
    int m_traces = 0;
};

QTEST_GUILESS_MAIN(TestFaultsEndToEnd)
#include "tst_faults_e2e.moc"
