#pragma once

#include "devservice/DevService.h"
#include "support/TestBrowser.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace quelm::test {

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
    // Ends the app (terminate, then kill) and collects what it printed.
    void stop();
    // From the sign-in screen: presses Continue, completes the sign-in in the browser and waits
    // for the signed-in main window.
    bool signIn();

    bool waitForLine(const QString& line, int timeoutMs = 30000);
    QString output();
    QString errors();

    // The first visible window whose title matches, waiting for it to appear; empty if none.
    QString window(const QString& titlePattern) const;
    void key(const QString& keys) const;
    void type(const QString& text) const;
    void click(const QString& window, int x, int y) const;
    // The control the state trace last named as focused.
    QString focused();
    // Presses Tab once and waits for the focus to move.
    bool tab();
    // Walks the focus chain with Tab until the named control has the focus.
    bool tabTo(const QString& name, int maxSteps = 60);
    // The window's size from the window manager's point of view.
    QSize windowSize(const QString& window) const;
    // Saves the screen once it has stopped changing (entrances and fades finished) into the
    // artifacts folder; true when the file was written.
    bool screenshot(const QString& name) const;
    QString artifactsPath() const { return m_artifacts; }

    // Every token and authorization code the development service issued so far (also those
    // since retired) and every PKCE verifier it was shown.
    std::vector<std::string> issuedSecrets();

    static QString run(const QString& program, const QStringList& arguments);

private:
    void collect();
    void keepSanitizerReport();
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
};

} // namespace quelm::test
