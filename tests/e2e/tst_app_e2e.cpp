#include "devservice/DevService.h"
#include "support/TestBrowser.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quelm;

// The installed program as a user meets it: started with no session, signed in through
// the "browser" (the development service's sign-in page, pressed by this test), then a
// second start with a link hands the link to the first.
class TestAppEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_app = qEnvironmentVariable("QUELM_APP_BINARY");
        if (m_app.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
            QSKIP("needs the quelm binary and an X display (run through ctest)");
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            QSKIP("xdotool is not installed");
        }
        m_artifacts = qEnvironmentVariable("QUELM_ARTIFACTS_DIR", QDir::currentPath() + "/artifacts");
        QDir().mkpath(m_artifacts);
        QVERIFY(m_home.isValid());

        m_service = std::make_unique<dev::DevService>();
        QVERIFY(m_service->start(0) > 0);
        // Conversations from today back to last month, so the history shows every group.
        m_service->withState([](dev::DevState& s) { dev::addDemoHistory(s, QDateTime::currentDateTime()); });

        // The app's "browser": a script that hands the URL to this test, whose browser loads
        // the sign-in page, presses Continue and lands on the app's loopback listener.
        const QString bin = m_home.filePath("bin");
        QDir().mkpath(bin);
        const QString browser = bin + "/xdg-open";
        QFile script(browser);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_openedLog = bin + "/opened.txt";

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("QUELM_API_BASE_URL", QString::fromStdString(m_service->baseUrl()));
        m_env.insert("QUELM_TRACE_STATE", "1");
        m_env.insert("PATH", bin + ":" + m_env.value("PATH"));
        m_env.insert("BROWSER", browser);
        m_env.insert("HOME", m_home.path());
        for (const char* dir : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = m_home.filePath(QString::fromLatin1(dir).toLower());
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_env.insert(QString::fromLatin1(dir), path);
        }
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
            m_env.remove(QString::fromLatin1(name));
        }
    }

    void cleanupTestCase() {
        if (m_first) {
            m_first->terminate();
            if (!m_first->waitForFinished(5000)) {
                m_first->kill();
                m_first->waitForFinished(2000);
            }
            m_first.reset();
        }
        if (m_service) {
            m_service->stop();
        }
    }

    void signsInThroughTheBrowser() {
        m_first = std::make_unique<QProcess>();
        m_first->setProcessEnvironment(m_env);
        m_first->setProcessChannelMode(QProcess::SeparateChannels);
        m_first->start(m_app, {});
        QVERIFY2(m_first->waitForStarted(10000), qPrintable(m_first->errorString()));

        QVERIFY2(waitForLine("[StateTrace] main page login"), qPrintable(m_output));
        QTest::qWait(1500); // the title block's entrance
        screenshot("signin.png");

        // Press "Continue with Google": it sits centred, above the terms line at the bottom.
        const QString window = run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^quelm$"})
                                   .split('\n', Qt::SkipEmptyParts)
                                   .value(0);
        QVERIFY2(!window.isEmpty(), "no main window");
        const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", window});
        const int width = shellValue(geometry, "WIDTH");
        const int height = shellValue(geometry, "HEIGHT");
        QVERIFY(width > 0 && height > 0);
        run("xdotool", {"mousemove", "--window", window, QString::number(width / 2),
                        QString::number(height - 110), "click", "1"});

        QVERIFY2(waitForLine("[StateTrace] authStatus authenticating"), qPrintable(m_output));
        QByteArray url;
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile opened(m_openedLog);
                url = opened.open(QIODevice::ReadOnly) ? opened.readAll().trimmed() : QByteArray();
                return !url.isEmpty();
            },
            20000));
        QVERIFY2(url.startsWith(QByteArray::fromStdString(m_service->baseUrl()) + "/auth/oauth2/authorize?"),
                 url.constData());
        m_browser.openUrl(QUrl::fromEncoded(url));
        QVERIFY2(waitForLine("[StateTrace] authStatus loggedIn"), qPrintable(m_output));
        QVERIFY(m_browser.callbackAnswered());
        QCOMPARE(m_browser.callbackStatus(), 200);
        QVERIFY2(waitForLine("[StateTrace] main page shell"), qPrintable(m_output));
        QTest::qWait(800);
        screenshot("main-window.png");

        QCOMPARE(m_service->requests("POST", "/auth/oauth2/token").size(), size_t(1));
        QVERIFY(!m_service->requests("GET", "/v1/me").empty());
        // Nothing secret on the console: no authorization code, no token.
        const QString console = m_output + m_errors;
        QVERIFY(!console.contains("code_"));
        const auto secrets = m_service->withState([](dev::DevState& s) {
            std::vector<std::string> all(s.accessTokens.begin(), s.accessTokens.end());
            all.insert(all.end(), s.refreshTokens.begin(), s.refreshTokens.end());
            return all;
        });
        QVERIFY(!secrets.empty());
        for (const std::string& secret : secrets) {
            QVERIFY(!console.contains(QString::fromStdString(secret)));
        }
    }

    void secondStartHandsOverItsLink() {
        if (!m_first || m_first->state() != QProcess::Running) {
            QSKIP("the first instance is not running");
        }
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.start(m_app, {"quelm://new?text=hello"});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("already running"));

        QVERIFY2(waitForLine("[StateTrace] inputDraft hello"), qPrintable(m_output));
        QTest::qWait(500);
        screenshot("main-window-link.png");
        QCOMPARE(m_first->state(), QProcess::Running);
    }

    // The history in groups; Ctrl+K finds a conversation and opens it; the quick-ask panel
    // opens on the global hot key and its question joins the open conversation.
    void historyPaletteAndQuickAsk() {
        if (!m_first || m_first->state() != QProcess::Running) {
            QSKIP("the first instance is not running");
        }
        const QString window = run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^quelm$"})
                                   .split('\n', Qt::SkipEmptyParts)
                                   .value(0);
        QVERIFY2(!window.isEmpty(), "no main window");
        run("xdotool", {"windowactivate", "--sync", window});
        QTest::qWait(500);
        screenshot("sidebar-history.png");

        run("xdotool", {"key", "--clearmodifiers", "ctrl+k"});
        QVERIFY(!run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Search conversations$"})
                     .isEmpty());
        run("xdotool", {"type", "--delay", "20", "lisbon"});
        QTest::qWait(400);
        screenshot("search-palette.png");
        run("xdotool", {"key", "Return"});
        QVERIFY2(waitForLine("[StateTrace] conversationID c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3"),
                 qPrintable(m_output));

        run("xdotool", {"key", "--clearmodifiers", "ctrl+shift+space"});
        QVERIFY(!run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Ask quelm$"}).isEmpty());
        run("xdotool", {"type", "--delay", "20", "Will it rain on Sunday?"});
        run("xdotool", {"key", "Return"});
        QVERIFY2(waitForLine("[StateTrace] appended user Will it rain on Sunday?"), qPrintable(m_output));
        QVERIFY2(waitForLine("[StateTrace] isStreaming false"), qPrintable(m_output));
        QTest::qWait(500);
        screenshot("quick-ask.png");
        // The question went into the conversation open in the main window.
        const auto chats = m_service->requests("POST", "/v1/chat");
        QVERIFY(!chats.empty());
        QVERIFY(QString::fromStdString(chats.back().body).contains("c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3"));
        QVERIFY(QString::fromStdString(chats.back().body).contains("Will it rain on Sunday?"));
    }

private:
    bool waitForLine(const QString& line, int timeoutMs = 30000) {
        return QTest::qWaitFor(
            [&] {
                m_output += QString::fromUtf8(m_first->readAllStandardOutput());
                m_errors += QString::fromUtf8(m_first->readAllStandardError());
                return m_output.split('\n').contains(line);
            },
            timeoutMs);
    }

    static QString run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(20000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static int shellValue(const QString& text, const QString& key) {
        const QRegularExpression re(QStringLiteral("^%1=(\\d+)$").arg(key),
                                    QRegularExpression::MultilineOption);
        return re.match(text).captured(1).toInt();
    }

    void screenshot(const QString& name) {
        const QString path = m_artifacts + "/" + name;
        QProcess::execute("/usr/bin/import", {"-window", "root", path});
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    QString m_app;
    QString m_artifacts;
    QTemporaryDir m_home;
    QString m_openedLog;
    test::TestBrowser m_browser;
    QProcessEnvironment m_env;
    std::unique_ptr<dev::DevService> m_service;
    std::unique_ptr<QProcess> m_first;
    QString m_output;
    QString m_errors;
};

QTEST_GUILESS_MAIN(TestAppEndToEnd)
#include "tst_app_e2e.moc"
