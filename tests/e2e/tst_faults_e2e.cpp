#include "support/AppSession.h"
#include "support/FullDisk.h"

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
#include <csignal>
#include <memory>

using namespace quelm;

namespace {

// Whether a trace of bind calls shows a local socket bound. strace splits a call's line when an
// event of another thread (a thread ending, say) comes between the call's start and its end:
// "bind(5, {sa_family=AF_UNIX, …}, 110 <unfinished ...>", then "<... bind resumed>) = 0". Each
// line starts with the thread's id, padded to a width.
bool tracesLocalSocketBound(const QString& trace) {
    static const QRegularExpression whole(QStringLiteral(R"(bind\(\d+, \{sa_family=AF_UNIX[^\n]*\)\s+= 0)"));
    static const QRegularExpression split(
        QStringLiteral(R"(^(\d+) +bind\(\d+, \{sa_family=AF_UNIX[^\n]*<unfinished \.\.\.>$[\s\S]*?)"
                       R"(^\1 +<\.\.\. bind resumed>[^\n]*= 0)"),
        QRegularExpression::MultilineOption);
    return trace.contains(whole) || trace.contains(split);
}

} // namespace

// The real binary when the world around it fails: a connection that drops in the middle of an
// answer, the process killed while it writes its conversation cache, a full disk, a service that
// is down when the app starts, two starts at the same moment, and a desktop without any Secret
// Service. Each step starts where the one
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
        QTest::addColumn<bool>("terminate"); // SIGTERM instead of SIGKILL
        QTest::addColumn<bool>("expectNew");
        // The new copy exists only as an unnamed file: the old one is what the next start finds.
        QTest::newRow("before the copy is on disk") << "fdatasync,fsync" << false << false;
        // The new copy lies complete beside the old one under a temporary name.
        QTest::newRow("before the swap") << "rename,renameat,renameat2" << false << false;
        QTest::newRow("after the swap") << QString() << false << true;
        // Asked to end while it writes, the app ends once the write has landed.
        QTest::newRow("SIGTERM before the swap") << "rename,renameat,renameat2" << true << true;
    }

    // The next start finds the old or the new conversation, never a broken one.
    void killedWhileTheCacheIsWritten() {
        QFETCH(QString, stallAt);
        QFETCH(bool, terminate);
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
            // Every one of these calls waits two minutes: the test kills the app long before. Ended
            // by a signal it may handle, the app waits for the call, which then takes a second.
            const QString delay = terminate ? "1000000" : "120000000";
            tracer = std::make_unique<QProcess>();
            tracer->start("strace", {"-f", "-y", "-o", traceLog, "-e", "trace=" + stallAt, "-e",
                                     "inject=" + stallAt + ":delay_enter=" + delay, "-p",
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
        if (terminate) {
            // The tracer ends with the app, and then lets its parent see the end.
            m_session.process()->terminate();
            QVERIFY(m_session.process()->waitForFinished(test::patience(30000)));
            tracer->waitForFinished(20000);
        } else {
            m_session.process()->kill();
            if (tracer) {
                // The app dies at once, but only its tracer can let its parent see that; the
                // pending kill ends the app before it runs another instruction once the tracer is
                // gone.
                tracer->kill();
                QVERIFY(tracer->waitForFinished(20000));
            }
            QVERIFY(m_session.process()->waitForFinished(20000));
        }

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

    // An answer on a disk without room: the app answers all the same, and the conversation saved
    // before stays whole, as do the settings; the next start shows that conversation.
    void fullDiskKeepsWhatWasSaved() {
        test::FullDisk disk;
        QString why;
        if (!disk.mount(&why, 32 * 1024 * 1024)) {
            QSKIP(qPrintable(why));
        }
        // The app's data and settings move onto the small disk for this step.
        QProcessEnvironment& env = m_session.environment();
        const QProcessEnvironment saved = env;
        const auto restore = qScopeGuard([&] { env = saved; });
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const QString to = disk.path() + '/' + QString::fromLatin1(name).toLower();
            QCOMPARE(QProcess::execute("cp", {"-a", env.value(name), to}), 0);
            env.insert(name, to);
        }
        const QString cache = findFile(disk.path(), "last-conversation.json");
        const QString settings = findFile(disk.path(), "quelm.conf");
        const QByteArray before = fileBytes(cache);
        const QByteArray settingsBefore = fileBytes(settings);
        QVERIFY2(!before.isEmpty(), "no cached conversation to begin with");
        QVERIFY2(!settingsBefore.isEmpty(), "no settings to begin with");
        const QString conversationID =
            QJsonDocument::fromJson(before).object().value("conversationID").toString();

        QVERIFY(disk.fill());
        QVERIFY(m_session.start());
        QVERIFY2(m_session.waitForLine("[StateTrace] main page shell"), qPrintable(m_session.log()));
        QVERIFY(m_session.waitForLine("[StateTrace] conversationID " + conversationID));
        const QString question = QStringLiteral("Is anything lost on a full disk?");
        QVERIFY(m_session.ask(question));
        QVERIFY2(!m_session.latestLine("[StateTrace] answer Here is a short answer about **" + question + "**")
                      .isEmpty(),
                 qPrintable(m_session.log()));
        QVERIFY(m_session.waitForLatest("[StateTrace] isStreaming false"));
        // Quit from the keyboard: the app writes what it keeps before it ends.
        QVERIFY(!m_session.activateMainWindow().isEmpty());
        m_session.key("ctrl+q");
        QVERIFY2(m_session.process()->waitForFinished(test::patience(30000)), qPrintable(m_session.log()));
        QCOMPARE(m_session.process()->exitCode(), 0);
        QCOMPARE(fileBytes(cache), before);
        QCOMPARE(fileBytes(settings), settingsBefore);

        // With room again, the next start shows the conversation saved before.
        disk.unfill();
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

    // Ended while its start-up refresh is on its way, after the service had already rotated the
    // token: the end waits until the new token is stored, so the next start is still signed in.
    void endedDuringARefresh() {
        dev::DevService& service = m_session.service();
        // The service retires the token the app will present as it answers: here before it asks.
        service.withState([](dev::DevState& s) { s.refreshTokens.clear(); });
        const auto [access, refresh] = service.issueTokens();
        dev::ScriptedResponse answer;
        answer.body = QJsonDocument(QJsonObject{{"access_token", QString::fromStdString(access)},
                                                {"token_type", "Bearer"},
                                                {"expires_in", 3600},
                                                {"refresh_token", QString::fromStdString(refresh)}})
                          .toJson(QJsonDocument::Compact)
                          .toStdString();
        auto gate = std::make_shared<dev::Gate>();
        answer.gate = gate;
        answer.times = 1;
        service.clearLog();
        service.script("POST", "/auth/oauth2/token", answer);

        const auto release = qScopeGuard([&] { gate->open(); });
        QVERIFY(m_session.start());
        QVERIFY2(m_session.waitForRequest("POST", "/auth/oauth2/token"), qPrintable(m_session.log()));
        m_session.process()->terminate();
        gate->open();
        QVERIFY(m_session.process()->waitForFinished(test::patience(30000)));

        QVERIFY(m_session.start());
        QVERIFY2(m_session.waitForLine("[StateTrace] authStatus loggedIn"), qPrintable(m_session.log()));
        QVERIFY(m_session.waitForLine("[StateTrace] main page shell"));
        m_session.stop();
    }

    // The forms of a traced bind that the two-starts test below reads.
    void recognisesABoundSocket_data() {
        QTest::addColumn<QString>("trace");
        QTest::addColumn<bool>("bound");
        const QString call = QStringLiteral("bind(5, {sa_family=AF_UNIX, sun_path=\"/run/.x/s\"}, 110");
        QTest::newRow("one line") << QString("12 " + call + ") = 0\n") << true;
        QTest::newRow("split") << QString("12 " + call + " <unfinished ...>\n13 +++ exited with 0 +++\n"
                                          "12 <... bind resumed>) = 0\n")
                               << true;
        QTest::newRow("split, ids padded") << QString("7539  " + call + " <unfinished ...>\n"
                                                      "10041 +++ exited with 0 +++\n"
                                                      "7539  <... bind resumed>)               = 0\n")
                                           << true;
        QTest::newRow("refused") << QString("12 " + call + " <unfinished ...>\n13 +++ exited with 0 +++\n"
                                            "12 <... bind resumed>) = -1 EADDRINUSE (Address already in use)\n")
                                 << false;
        QTest::newRow("not ended yet") << QString("12 " + call + " <unfinished ...>\n13 +++ exited with 0 +++\n")
                                       << false;
        QTest::newRow("another thread's call ended")
            << QString("12 " + call + " <unfinished ...>\n13 <... bind resumed>) = 0\n") << false;
    }

    void recognisesABoundSocket() {
        QFETCH(QString, trace);
        QFETCH(bool, bound);
        QCOMPARE(tracesLocalSocketBound(trace), bound);
    }

    // Two starts at the same moment, each with a link, round after round: exactly one of them
    // stays, and it opens both links. Every other round the first start is held between taking
    // its socket's name and listening on it, the moment a second start could take its place.
    void startsTogetherLeaveOne() {
        m_session.stop();
        const QString binary = qEnvironmentVariable("QUELM_APP_BINARY");
        const bool canHold = !QStandardPaths::findExecutable("strace").isEmpty();
        const QString first = QStringLiteral("c0d1e2f3-0001-4a5b-9c6d-7e8f90a1b2c3");
        const QString second = QStringLiteral("c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3");
        const auto asked = [&](const QString& id) {
            return m_session.service().requests("GET", "/v1/conversations/" + id.toStdString() + "/messages").size();
        };
        for (int round = 0; round < 8; ++round) {
            const bool held = canHold && round % 2 == 0;
            const size_t askedBefore[2] = {asked(first), asked(second)};
            QProcess starts[2];
            for (QProcess& start : starts) {
                start.setProcessEnvironment(m_session.environment());
                start.setProcessChannelMode(QProcess::SeparateChannels);
            }
            // Also when a wait below fails: a start left running would take the next test's place.
            const auto cleanUp = qScopeGuard([&] {
                for (QProcess& start : starts) {
                    // strace lets its program run on when it is ended itself: end the program.
                    QFile children(QString("/proc/%1/task/%1/children").arg(start.processId()));
                    if (start.program() == "strace" && children.open(QIODevice::ReadOnly)) {
                        for (const QByteArray& pid : children.readAll().split(' ')) {
                            if (pid.trimmed().toInt() > 0) {
                                ::kill(pid.trimmed().toInt(), SIGTERM);
                            }
                        }
                    }
                    start.terminate();
                    if (!start.waitForFinished(10000)) {
                        start.kill();
                        start.waitForFinished(5000);
                    }
                }
            });
            const QString traceLog = m_scratch.filePath(QString("together-%1.log").arg(round));
            if (held) {
                starts[0].start("strace", {"-f", "--seccomp-bpf", "-o", traceLog, "-e", "trace=bind,listen", "-e",
                                           "inject=listen:delay_enter=2500000", binary, "quelm://chat/" + first});
                QString trace;
                QVERIFY2(QTest::qWaitFor(
                             [&] {
                                 QFile log(traceLog);
                                 trace = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
                                 return tracesLocalSocketBound(trace);
                             },
                             test::patience(30000)),
                         qPrintable(QString::fromUtf8(starts[0].readAllStandardError()) + trace));
            } else {
                starts[0].start(binary, {"quelm://chat/" + first});
            }
            starts[1].start(binary, {"quelm://chat/" + second});

            // One of them hands its link over and ends...
            QVERIFY(QTest::qWaitFor(
                [&] { return starts[0].state() == QProcess::NotRunning || starts[1].state() == QProcess::NotRunning; },
                test::patience(30000)));
            const int ended = starts[0].state() == QProcess::NotRunning ? 0 : 1;
            QProcess& stays = starts[1 - ended];
            QString output;
            const auto collect = [&] { output += QString::fromUtf8(stays.readAllStandardOutput()); };
            const QString endedErrors = QString::fromUtf8(starts[ended].readAllStandardError());
            QVERIFY2(starts[ended].exitStatus() == QProcess::NormalExit && starts[ended].exitCode() == 0,
                     qPrintable(endedErrors));
            QVERIFY2(endedErrors.contains("already running"), qPrintable(endedErrors));
            // ...and the other stays and follows both links: it asks the service for both.
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             collect();
                             return asked(first) > askedBefore[0] && asked(second) > askedBefore[1];
                         },
                         test::patience(30000)),
                     qPrintable(QString("round %1: %2").arg(round).arg(output)));
            QCOMPARE(stays.state(), QProcess::Running);
            QVERIFY(!output.contains("[StateTrace] authStatus loggedOut"));
        }
    }

    // Sign-in works for the session and says, as a note without Retry, that it will not be
    // remembered; the next start asks again.
    void signsInWithoutASecretService() {
        QVERIFY(m_session.useBusWithoutSecretService());
        const auto restore = qScopeGuard([&] { m_session.useDesktopBus(); });

        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(m_session.waitForLine("[StateTrace] lastError Your sign-in could not be saved to the system "
                                       "keychain; you will need to sign in again next time."),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLatest("[StateTrace] banner note"), qPrintable(m_session.output()));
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
        // The conversation cache is among them when the last start above left one; a start that
        // ended signed out may have cleared it, as a failed start must.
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

    static QString findFile(const QString& root, const QString& name) {
        QDirIterator it(root, {name}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    static QByteArray fileBytes(const QString& path) {
        QFile file(path);
        return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
