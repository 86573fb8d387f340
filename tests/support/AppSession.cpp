#include "support/AppSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

namespace quelm::test {

namespace {

int shellValue(const QString& text, const QString& key) {
    const QRegularExpression re(QStringLiteral("^%1=(\\d+)$").arg(key), QRegularExpression::MultilineOption);
    return re.match(text).captured(1).toInt();
}

QByteArray captureScreen() {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/import"), {"-window", "root", "png:-"});
    process.waitForFinished(20000);
    return process.readAllStandardOutput();
}

} // namespace

int patience(int ms) {
    static const int factor = qMax(1, qEnvironmentVariableIntValue("QUELM_TEST_PATIENCE"));
    return ms * factor;
}

AppSession::AppSession()
    : m_binary(qEnvironmentVariable("QUELM_APP_BINARY"))
    , m_artifacts(qEnvironmentVariable("QUELM_ARTIFACTS_DIR", QDir::currentPath() + "/artifacts"))
    , m_service(std::make_unique<dev::DevService>()) {
    QDir().mkpath(m_artifacts);
    m_port = m_service->start(0);

    // The app's "browser": a script that writes the URL where this test picks it up.
    const QString bin = m_home.filePath("bin");
    QDir().mkpath(bin);
    const QString browser = bin + "/xdg-open";
    QFile script(browser);
    if (script.open(QIODevice::WriteOnly)) {
        script.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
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
    // No desktop's platform theme or portal: the test's display has none.
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
        m_env.remove(QString::fromLatin1(name));
    }
}

AppSession::~AppSession() {
    stop();
    m_service->stop();
}

bool AppSession::usable(QString* why) const {
    if (m_binary.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        *why = QStringLiteral("needs the quelm binary and an X display (run through ctest)");
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        *why = QStringLiteral("xdotool is not installed");
        return false;
    }
    if (!m_home.isValid() || m_port <= 0) {
        *why = QStringLiteral("no temporary home or development service");
        return false;
    }
    return true;
}

bool AppSession::start(const QStringList& arguments) {
    stop();
    m_output.clear();
    m_errors.clear();
    m_app = std::make_unique<QProcess>();
    m_app->setProcessEnvironment(m_env);
    m_app->setProcessChannelMode(QProcess::SeparateChannels);
    m_app->start(m_binary, arguments);
    return m_app->waitForStarted(10000);
}

void AppSession::stop() {
    if (!m_app) {
        return;
    }
    if (m_app->state() != QProcess::NotRunning) {
        m_app->terminate();
        if (!m_app->waitForFinished(5000)) {
            m_app->kill();
            m_app->waitForFinished(2000);
        }
    }
    collect();
    keepSanitizerReport();
}

// In the sanitizer suite AddressSanitizer writes its reports to files the suite checks, but
// UndefinedBehaviorSanitizer only to the app's stderr, which no test reads: keep such a report
// beside the others so that the suite fails on it.
void AppSession::keepSanitizerReport() {
    const QString reports = qEnvironmentVariable("QUELM_SANITIZER_REPORTS");
    if (reports.isEmpty() || !m_errors.contains(QLatin1String("runtime error:"))) {
        return;
    }
    QFile file(QStringLiteral("%1/ubsan-app.%2.%3")
                   .arg(reports)
                   .arg(QCoreApplication::applicationPid())
                   .arg(QDateTime::currentMSecsSinceEpoch()));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(m_errors.toUtf8());
    }
}

void AppSession::collect() {
    if (m_app) {
        m_output += QString::fromUtf8(m_app->readAllStandardOutput());
        m_errors += QString::fromUtf8(m_app->readAllStandardError());
    }
}

QString AppSession::output() {
    collect();
    return m_output;
}

QString AppSession::errors() {
    collect();
    return m_errors;
}

bool AppSession::waitForLine(const QString& line, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            collect();
            return m_output.split('\n').contains(line);
        },
        patience(timeoutMs));
}

bool AppSession::signIn() {
    if (!waitForLine("[StateTrace] main page login")) {
        return false;
    }
    // The sign-in button sits centred above the terms line at the bottom; wait for the
    // title block's entrance to finish so the press lands on it.
    if (!screenshot("signin.png")) {
        return false;
    }
    const QString main = window("^quelm$");
    const QSize size = windowSize(main);
    if (main.isEmpty() || size.isEmpty()) {
        return false;
    }
    click(main, size.width() / 2, size.height() - 110);
    if (!waitForLine("[StateTrace] authStatus authenticating")) {
        return false;
    }
    QByteArray url;
    const bool opened = QTest::qWaitFor(
        [&] {
            QFile log(m_openedLog);
            url = log.open(QIODevice::ReadOnly) ? log.readAll().trimmed().split('\n').last() : QByteArray();
            return !url.isEmpty();
        },
        patience(20000));
    if (!opened ||
        !url.startsWith(QByteArray::fromStdString(m_service->baseUrl()) + "/auth/oauth2/authorize?")) {
        return false;
    }
    QFile::remove(m_openedLog);
    m_browser.openUrl(QUrl::fromEncoded(url));
    return waitForLine("[StateTrace] authStatus loggedIn") && waitForLine("[StateTrace] main page shell");
}

QString AppSession::window(const QString& titlePattern) const {
    return run("xdotool", {"search", "--sync", "--onlyvisible", "--name", titlePattern})
        .split('\n', Qt::SkipEmptyParts)
        .value(0);
}

void AppSession::key(const QString& keys) const {
    run("xdotool", {"key", "--clearmodifiers", keys});
}

void AppSession::type(const QString& text) const {
    run("xdotool", {"type", "--delay", "20", text});
}

void AppSession::click(const QString& window, int x, int y) const {
    run("xdotool", {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

namespace {
const QString kFocusPrefix = QStringLiteral("[StateTrace] focus ");
}

int AppSession::focusLines() {
    return int(output().count(kFocusPrefix));
}

QString AppSession::focused() {
    const QStringList lines = output().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->startsWith(kFocusPrefix)) {
            return it->mid(kFocusPrefix.size());
        }
    }
    return {};
}

bool AppSession::tab() {
    const int before = focusLines();
    key(QStringLiteral("Tab"));
    return QTest::qWaitFor([&] { return focusLines() > before; }, patience(5000));
}

bool AppSession::tabTo(const QString& name, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
        if (focused() == name) {
            return true;
        }
        if (!tab()) {
            return false;
        }
    }
    return focused() == name;
}

QSize AppSession::windowSize(const QString& window) const {
    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", window});
    return {shellValue(geometry, "WIDTH"), shellValue(geometry, "HEIGHT")};
}

bool AppSession::screenshot(const QString& name) const {
    // Two equal captures in a row: nothing is animating any more. A caret that blinks keeps
    // the screen changing, so after a while the latest capture is kept as it is.
    QByteArray previous = captureScreen();
    QByteArray current;
    [[maybe_unused]] const bool settled = QTest::qWaitFor(
        [&] {
            current = captureScreen();
            const bool settled = !current.isEmpty() && current == previous;
            previous = current;
            return settled;
        },
        5000);
    QFile file(m_artifacts + "/" + name);
    return !current.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(current) == current.size();
}

std::vector<std::string> AppSession::issuedSecrets() {
    std::vector<std::string> all = m_service->withState([](dev::DevState& s) { return s.issuedSecrets; });
    // The verifier is the client's own secret; the service only ever sees it at the token route.
    for (const dev::LoggedRequest& request : m_service->requests("POST", "/auth/oauth2/token")) {
        const QUrlQuery form(QString::fromStdString(request.body));
        const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
        if (!verifier.isEmpty()) {
            all.push_back(verifier.toStdString());
        }
    }
    return all;
}

QString AppSession::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace quelm::test
