#pragma once

#include "devservice/DevService.h"
#include "support/TestBrowser.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelm::test {

// Skips the calling test function when the session cannot run the app here.
#define QUELM_SKIP_UNLESS_USABLE(session)                                                                    \
    do {                                                                                                     \
        QString whyNotUsable;                                                                                \
        if (!(session).usable(&whyNotUsable)) {                                                              \
            QSKIP(qPrintable(whyNotUsable));                                                                 \
        }                                                                                                    \
    } while (false)

// The limit for a wait on the app: the given one, times QUELM_TEST_PATIENCE when that is set (the
// sanitizer suite sets it: there the app and the in-process service run several times slower).
int patience(int ms);

// The installed program as a user meets it, for end-to-end tests: a throw-away home with its
// own XDG folders, a running development service, and a "browser" that hands each URL the
// app opens to this test. The app runs under the X display the test was given and prints its
// state trace, which is what the tests wait on.
class AppSession {
public:
    AppSession();
    ~AppSession();

    // False (with the reason) when the binary, the display or xdotool is missing.
    bool usable(QString* why) const;

    dev::DevService& service() { return *m_service; }
    QProcessEnvironment& environment() { return m_env; }
    QString homePath() const { return m_home.path(); }
    QProcess* process() const { return m_app.get(); }
    TestBrowser& browser() { return m_browser; }

    bool start(const QStringList& arguments = {});
    // Ends the app (terminate, then kill) and collects what it printed. Inside a test function,
    // a Qt warning that an object was used off its thread fails that test.
    void stop();
    // The lines of the current start's errors in which Qt says an object was used from a thread
    // it does not live in (or the application was not made in the main thread).
    QStringList threadWarnings();
    // The same lines of what another start of the app wrote to its errors.
    static QStringList threadWarningsIn(const QString& errors);
    // From the sign-in screen: presses Continue, completes the sign-in in the browser and waits
    // for the signed-in main window.
    bool signIn();
    // From the sign-in screen: presses Continue and waits for the app to open the authorize page,
    // which nobody visits (the user closed the tab). Its address; invalid if none was opened.
    QUrl beginSignIn();
    // A fresh start signed in through the browser.
    bool startSignedIn(const QStringList& arguments = {}) { return start(arguments) && signIn(); }

    bool waitForLine(const QString& line, int timeoutMs = 30000);
    // The latest trace line that starts with prefix (other than `except`), once there is one;
    // empty if none came.
    QString latestLine(const QString& prefix, const QString& except = QString(), int timeoutMs = 30000);
    // Waits until the line is the latest of its kind (the lines that differ from it only after
    // its last space), for a state the app has been in before.
    bool waitForLatest(const QString& line, int timeoutMs = 30000);
    // What the current start printed so far.
    QString output();
    QString errors();
    // Both, for a failure message.
    QString log() { return output() + errors(); }
    // Everything every start of this session printed, on either channel, the current one included.
    QString allOutput();

    // Waits until the development service has been asked at least `count` times.
    bool waitForRequest(const std::string& method, const std::string& path, size_t count = 1);

    // The first visible window whose title matches, waiting for it to appear; empty if none.
    QString window(const QString& titlePattern) const;
    QString mainWindow() const { return window(QStringLiteral("^quelm$")); }
    // Raises the main window and gives it the keyboard; its id, empty if there is none.
    QString activateMainWindow() const;
    void key(const QString& keys) const;
    void type(const QString& text) const;
    void click(const QString& window, int x, int y) const;
    // The control the state trace last named as focused.
    QString focused();
    // Presses Tab once and waits for the focus to move.
    bool tab();
    // Walks the focus chain with Tab until the named control has the focus.
    bool tabTo(const QString& name, int maxSteps = 60);
    // Presses the named control from the keyboard.
    bool press(const QString& name);
    // Presses a control that takes the focus away from itself (the back button, which hides
    // on the first screen; a link to a screen pushed over it) and waits until it has: a Tab
    // sent before the app has handled the press would be counted by the focus line of the
    // press and go on to the control after.
    bool pressAway(const QString& name);
    // Clicks a control the state trace reports ("[StateTrace] button") where the app last drew
    // it, once the screen has settled.
    bool clickButton(const QString& name);
    // Turns the mouse wheel over such a control: `notches` steps, downwards when positive.
    bool wheelOver(const QString& name, int notches);
    // The first row of a list the state trace reports ("[StateTrace] row"), in the window's
    // coordinates, once the screen has settled; invalid if it never came.
    QRect firstRow(const QString& list);
    // A row of a list the state trace reports row by row ("[StateTrace] item"), found by its
    // text, in the window's coordinates, once the screen has settled; invalid if it is not shown.
    QRect item(const QString& list, const QString& text);
    // Types a question into the main window's composer, sends it and waits for it to be shown.
    bool ask(const QString& question);
    // The window's frame in screen coordinates, from the window manager's point of view.
    static QRect windowRect(const QString& window);
    QSize windowSize(const QString& window) const { return windowRect(window).size(); }
    static QRect screenRect();
    // Saves the screen once it has stopped changing (entrances and fades finished) into the
    // artifacts folder; true when the file was written.
    bool screenshot(const QString& name) const;
    QString artifactsPath() const { return m_artifacts; }

    // Every token and authorization code the development service issued so far (also those
    // since retired) and every PKCE verifier it was shown.
    std::vector<std::string> issuedSecrets();
    // The first of those secrets that the bytes hold, if any.
    std::optional<std::string> leakedSecret(const QByteArray& bytes);

    // Runs the next starts on a session bus of their own on which nothing answers for the
    // Secret Service, until useDesktopBus(); false if no bus could be started.
    bool useBusWithoutSecretService();
    void useDesktopBus();

    static QString run(const QString& program, const QStringList& arguments);

private:
    void collect();
    void keepSanitizerReport();
    void failOnThreadWarnings();
    QStringList placeOf(const QString& kind, const QString& name, int fields);
    int focusLines();

    QString m_binary;
    QString m_artifacts;
    QTemporaryDir m_home;
    QString m_openedLog;
    TestBrowser m_browser;
    QProcessEnvironment m_env;
    std::unique_ptr<dev::DevService> m_service;
    int m_port = 0;
    std::unique_ptr<QProcess> m_app;
    QString m_output;
    QString m_errors;
    bool m_threadWarningsChecked = false;
    // What the starts before the current one printed.
    QString m_earlierOutput;
    std::unique_ptr<QTemporaryDir> m_busDir;
    std::unique_ptr<QProcess> m_bus;
    QString m_privateBus;
    QString m_desktopBus;
};

} // namespace quelm::test
