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

#include <algorithm>

namespace quelm::test {

namespace {

int shellValue(const QString& text, const QString& key) {
    const QRegularExpression re(QStringLiteral("^%1=(-?\\d+)$").arg(key),
                                QRegularExpression::MultilineOption);
    return re.match(text).captured(1).toInt();
}

QByteArray captureScreen() {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/import"), {"-window", "root", "png:-"});
    process.waitForFinished(20000);
    return process.readAllStandardOutput();
}

// What Qt writes when an object is used from a thread other than its own, or the application
// object is not made in the program's first thread.
const QStringList kThreadWarnings = {
    QStringLiteral("QBasicTimer"),
    QStringLiteral("Timers cannot"),
    QStringLiteral("different thread"),
    QStringLiteral("QObject::"),
    QStringLiteral("not created in the main() thread"),
    QStringLiteral("moveToThread"),
};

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
    // The whole trace beside the screenshots: a failure message holds only its end. Lines are
    // cut short, as some tests feed megabyte names.
    QFile log(QStringLiteral("%1/%2-app.log").arg(m_artifacts, QCoreApplication::applicationName()));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (const QString& line : m_output.split('\n')) {
            log.write((line.size() > 300 ? line.left(300) + QStringLiteral("…") : line).toUtf8() + '\n');
        }
    }
    m_service->stop();
    if (m_bus) {
        m_bus->kill();
        m_bus->waitForFinished(5000);
    }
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
    m_earlierOutput += m_output + m_errors;
    m_output.clear();
    m_errors.clear();
    m_threadWarningsChecked = false;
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
    failOnThreadWarnings();
}

QStringList AppSession::threadWarnings() {
    collect();
    return threadWarningsIn(m_errors);
}

QStringList AppSession::threadWarningsIn(const QString& errors) {
    QStringList found;
    for (const QString& line : errors.split('\n')) {
        if (std::any_of(kThreadWarnings.cbegin(), kThreadWarnings.cend(),
                        [&line](const QString& fragment) { return line.contains(fragment); })) {
            found.append(line);
        }
    }
    return found;
}

// Every run ends here: a thread warning of any of them fails the test that ran it (once).
void AppSession::failOnThreadWarnings() {
    if (m_threadWarningsChecked || !QTest::currentTestFunction()) {
        return;
    }
    const QStringList found = threadWarnings();
    if (!found.isEmpty()) {
        m_threadWarningsChecked = true;
        QTest::qFail(qPrintable(QStringLiteral("the app used Qt objects off their thread:\n") +
                                found.mid(0, 10).join('\n')),
                     __FILE__, __LINE__);
    }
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

QString AppSession::allOutput() {
    collect();
    return m_earlierOutput + m_output + m_errors;
}

bool AppSession::waitForRequest(const std::string& method, const std::string& path, size_t count) {
    return QTest::qWaitFor([&] { return m_service->requests(method, path).size() >= count; },
                           patience(20000));
}

QString AppSession::latestLine(const QString& prefix, const QString& except, int timeoutMs) {
    QString found;
    // An empty answer says it never came.
    [[maybe_unused]] const bool seen = QTest::qWaitFor(
        [&] {
            const QStringList lines = output().split('\n');
            for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
                if (it->startsWith(prefix) && *it != except) {
                    found = *it;
                    return true;
                }
            }
            return false;
        },
        patience(timeoutMs));
    return found;
}

bool AppSession::waitForLatest(const QString& line, int timeoutMs) {
    const QString prefix = line.left(line.lastIndexOf(' ') + 1);
    return QTest::qWaitFor([&] { return latestLine(prefix, {}, 0) == line; }, patience(timeoutMs));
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
    const QUrl authorize = beginSignIn();
    if (!authorize.isValid()) {
        return false;
    }
    m_browser.openUrl(authorize);
    return waitForLine("[StateTrace] authStatus loggedIn") && waitForLine("[StateTrace] main page shell");
}

QUrl AppSession::beginSignIn() {
    if (!waitForLine("[StateTrace] main page login")) {
        return {};
    }
    // A press that came before the window could take it (under load the window may still be
    // settling) is lost without a trace: the button is pressed again while the app still reports
    // itself signed out, never once it has started (its place then holds "Cancel").
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (latestLine(QStringLiteral("[StateTrace] authStatus ")) != QLatin1String("[StateTrace] authStatus loggedOut") ||
            !clickButton(QStringLiteral("signInButton"))) {
            return {};
        }
        started = waitForLatest("[StateTrace] authStatus authenticating", 5000);
    }
    if (!started) {
        return {};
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
        return {};
    }
    QFile::remove(m_openedLog);
    return QUrl::fromEncoded(url);
}

QString AppSession::window(const QString& titlePattern) const {
    return run("xdotool", {"search", "--sync", "--onlyvisible", "--name", titlePattern})
        .split('\n', Qt::SkipEmptyParts)
        .value(0);
}

QString AppSession::activateMainWindow() const {
    const QString main = mainWindow();
    if (!main.isEmpty()) {
        run("xdotool", {"windowactivate", "--sync", main});
        // Activation goes through the window manager; without one the window takes the keyboard
        // only when given it directly.
        run("xdotool", {"windowfocus", "--sync", main});
    }
    return main;
}

bool AppSession::ask(const QString& question) {
    if (activateMainWindow().isEmpty()) {
        return false;
    }
    type(question);
    key("Return");
    return waitForLine("[StateTrace] appended user " + question);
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
    // The app reports each Tab once handled: a focus line alone may be a screen moving the
    // keyboard itself, and counting it as the key's sends one Tab too many.
    const QString handled = QStringLiteral("[StateTrace] handled Tab");
    const qsizetype acks = output().count(handled);
    const int before = focusLines();
    // A screen of long texts handles a key slowly on a busy machine: each wait ends on its line,
    // and only the first of them, where no control had the keyboard, runs out.
    const QString had = focused();
    const bool controlHadFocus = !had.isEmpty() && had != QLatin1String("none");
    key(QStringLiteral("Tab"));
    if (QTest::qWaitFor([&] { return output().count(handled) > acks; },
                        patience(controlHadFocus ? 30000 : 5000))) {
        return focusLines() > before;
    }
    // No control had the keyboard: the window took the key.
    return QTest::qWaitFor([&] { return focusLines() > before; }, patience(30000));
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

bool AppSession::press(const QString& name) {
    if (!tabTo(name)) {
        return false;
    }
    key(QStringLiteral("space"));
    return true;
}

bool AppSession::pressAway(const QString& name) {
    return press(name) && QTest::qWaitFor([&] { return focused() != name; }, patience(20000));
}

// The numbers after "[StateTrace] <kind> <name> " in the latest such line, once the screen has
// settled; empty if the line never came.
QStringList AppSession::placeOf(const QString& kind, const QString& name, int fields) {
    const QString prefix = QStringLiteral("[StateTrace] %1 %2 ").arg(kind, name);
    const QString picture = QStringLiteral("before-%1.png").arg(QString(name).replace(' ', '-'));
    if (latestLine(prefix).isEmpty() || !screenshot(picture)) {
        return {};
    }
    const QStringList place = latestLine(prefix).mid(prefix.size()).split(' ');
    return place.size() == fields ? place : QStringList();
}

bool AppSession::clickButton(const QString& name) {
    const QStringList place = placeOf(QStringLiteral("button"), name, 2);
    const QString main = mainWindow();
    if (place.isEmpty() || main.isEmpty()) {
        return false;
    }
    click(main, place[0].toInt(), place[1].toInt());
    return true;
}

bool AppSession::wheelOver(const QString& name, int notches) {
    const QStringList place = placeOf(QStringLiteral("button"), name, 2);
    const QString main = mainWindow();
    if (place.isEmpty() || main.isEmpty()) {
        return false;
    }
    // X11 reports a wheel notch as a click of button 4 (up) or 5 (down).
    QStringList arguments{"mousemove", "--window", main, place[0], place[1]};
    for (int i = 0; i < qAbs(notches); ++i) {
        arguments << "click" << (notches > 0 ? "5" : "4");
    }
    run("xdotool", arguments);
    return true;
}

QRect AppSession::firstRow(const QString& list) {
    const QStringList r = placeOf(QStringLiteral("row"), list, 4);
    return r.isEmpty() ? QRect() : QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
}

QRect AppSession::item(const QString& list, const QString& text) {
    const QStringList r = placeOf(QStringLiteral("item"), list + ' ' + text, 4);
    return r.isEmpty() ? QRect() : QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
}

QRect AppSession::windowRect(const QString& window) {
    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", window});
    return {shellValue(geometry, "X"), shellValue(geometry, "Y"), shellValue(geometry, "WIDTH"),
            shellValue(geometry, "HEIGHT")};
}

QRect AppSession::screenRect() {
    const QStringList parts = run("xdotool", {"getdisplaygeometry"}).trimmed().split(' ');
    return parts.size() == 2 ? QRect(0, 0, parts[0].toInt(), parts[1].toInt()) : QRect();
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

std::optional<std::string> AppSession::leakedSecret(const QByteArray& bytes) {
    for (const std::string& secret : issuedSecrets()) {
        if (bytes.contains(QByteArray::fromStdString(secret))) {
            return secret;
        }
    }
    return std::nullopt;
}

bool AppSession::useBusWithoutSecretService() {
    if (!m_bus) {
        // Its socket lies outside the app's home, which tests search for what the app wrote.
        m_busDir = std::make_unique<QTemporaryDir>();
        const QString config = m_busDir->filePath("bus.conf");
        QFile file(config);
        if (!m_busDir->isValid() || !file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=" +
                   m_busDir->path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_bus = std::make_unique<QProcess>();
        m_bus->start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
        if (!m_bus->waitForStarted(10000)) {
            return false;
        }
        QByteArray address;
        if (!QTest::qWaitFor(
                [&] {
                    address += m_bus->readAllStandardOutput();
                    return address.contains('\n');
                },
                patience(10000))) {
            return false;
        }
        m_privateBus = QString::fromUtf8(address.trimmed());
        m_desktopBus = m_env.value("DBUS_SESSION_BUS_ADDRESS");
    }
    m_env.insert("DBUS_SESSION_BUS_ADDRESS", m_privateBus);
    return true;
}

void AppSession::useDesktopBus() {
    if (m_bus) {
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", m_desktopBus);
    }
}

QString AppSession::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace quelm::test
