// Where the keyboard lands when a screen is entered, by every way in, and what one key does
// there. Every section the sidebar offers (the app's own list, from the state trace, so a section
// added later is walked too) and every section command key is entered; so are the settings window,
// its "Open Profile & Workspaces…", a search palette pick and the quick-ask panel's Open. The
// keyboard must land on the section's row in the sidebar (the chat: the composer; the settings
// window: itself), drawn in view, and from there one Space, Return, Enter, Delete or Backspace
// must send the service nothing that changes data and must not sign out. The user is an
// administrator in two workspaces: the profile lists a "Switch", the administration is offered.

#include "support/AppSession.h"

#include <QJsonArray>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace quelm;
using quelm::test::AppSession;

namespace {

enum class Way { RowReturn, RowSpace, CommandKey, SettingsWindow, SettingsButton, PalettePick, QuickAskOpen };

// A section entered and, for a command key, the key.
struct Target {
    QString section;
    QString command;
};

const QString kSection = QStringLiteral("[StateTrace] section ");

// The shown window with this title, without waiting for one.
QString shownWindow(const QString& title) {
    return AppSession::run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                       QStringLiteral("--name"), title})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .value(0);
}
bool windowGone(const QString& title) {
    return QTest::qWaitFor([&] { return shownWindow(title).isEmpty(); }, test::patience(10000));
}
const QString kSignedOut = QStringLiteral("[StateTrace] authStatus loggedOut");

} // namespace

Q_DECLARE_METATYPE(Way)

class TestKeyEntryEndToEnd : public QObject {
    Q_OBJECT
    std::unique_ptr<AppSession> m_session;
    // Command key → section, as the app reports them.
    QList<Target> m_commands;
    QStringList m_failures;
    // The key pressed last, whose requests are read once the next screen has been entered.
    QString m_pending;
    qsizetype m_signOuts = 0;

    AppSession& session() { return *m_session; }

    QString section() {
        const QString line = session().latestLine(kSection, {}, 0);
        return line.isEmpty() ? QStringLiteral("chat") : line.mid(kSection.size());
    }
    bool showSection(const QString& wanted, const QString& command) {
        session().key(command);
        return session().waitForLatest(kSection + wanted);
    }
    // Shows some section other than `section`, so that entering it is a change.
    bool leave(const QString& from) {
        if (section() != from) {
            return true;
        }
        for (const Target& c : std::as_const(m_commands)) {
            if (c.section != from) {
                return showSection(c.section, c.command);
            }
        }
        return false;
    }
    bool commandFor(const QString& wanted, QString* command) {
        for (const Target& c : std::as_const(m_commands)) {
            if (c.section == wanted) {
                *command = c.command;
                return true;
            }
        }
        return false;
    }

    // Enters the target's screen the given way; the control the keyboard must land on, empty if
    // the screen could not be reached.
    QString enter(Way way, const Target& target) {
        AppSession& s = session();
        switch (way) {
        case Way::RowReturn:
        case Way::RowSpace: {
            const QString row = QStringLiteral("sectionRow_") + target.section;
            if (!leave(target.section) || !s.tabTo(row, 80)) {
                return {};
            }
            s.key(way == Way::RowReturn ? QStringLiteral("Return") : QStringLiteral("space"));
            return s.waitForLatest(kSection + target.section) ? row : QString();
        }
        case Way::CommandKey:
            if (!leave(target.section) || !showSection(target.section, target.command)) {
                return {};
            }
            return target.section == QLatin1String("chat") ? QStringLiteral("composerInput")
                                                           : QStringLiteral("sectionRow_") + target.section;
        case Way::SettingsWindow:
            s.key(QStringLiteral("ctrl+comma"));
            return s.window(QStringLiteral("^Settings$")).isEmpty() ? QString() : QStringLiteral("settingsWindow");
        case Way::SettingsButton:
            if (!leave(target.section)) {
                return {};
            }
            s.key(QStringLiteral("ctrl+comma"));
            // Shown again, the window keeps the keyboard where it had it.
            if (!QTest::qWaitFor(
                    [&] {
                        const QString focus = s.focused();
                        return focus == QLatin1String("settingsWindow") || focus == QLatin1String("signOutButton") ||
                               focus == QLatin1String("openProfileButton");
                    },
                    test::patience(10000)) ||
                !s.tabTo(QStringLiteral("openProfileButton"))) {
                return {};
            }
            s.key(QStringLiteral("space"));
            if (!s.waitForLatest(kSection + target.section)) {
                return {};
            }
            // The app raises the main window; a desktop's window manager would give it the
            // keyboard, the test's display has none.
            s.activateMainWindow();
            return QStringLiteral("sectionRow_") + target.section;
        case Way::PalettePick:
        case Way::QuickAskOpen: {
            QString chat;
            if (!commandFor(target.section, &chat) ||
                (section() != target.section && !showSection(target.section, chat))) {
                return {};
            }
            if (way == Way::PalettePick) {
                // Away from the composer first, so that the pick is what brings the keyboard there.
                s.key(QStringLiteral("ctrl+f"));
                if (!s.waitForLatest(QStringLiteral("[StateTrace] focus historySearch"))) {
                    return {};
                }
                s.key(QStringLiteral("ctrl+k"));
                if (!s.waitForLatest(QStringLiteral("[StateTrace] focus paletteQuery"))) {
                    return {};
                }
                s.key(QStringLiteral("Return"));
            } else {
                // The panel offers Open while it shows a conversation: the main window's.
                if (s.latestLine(QStringLiteral("[StateTrace] conversationID "), {}, 0).section(' ', 2).isEmpty()) {
                    s.key(QStringLiteral("ctrl+f"));
                    s.key(QStringLiteral("Down"));
                    if (!s.waitForLatest(QStringLiteral("[StateTrace] focus historyList"))) {
                        return {};
                    }
                    s.key(QStringLiteral("Return"));
                    if (!QTest::qWaitFor(
                            [&] {
                                return !s.latestLine(QStringLiteral("[StateTrace] conversationID "), {}, 0)
                                            .section(' ', 2)
                                            .isEmpty();
                            },
                            test::patience(20000))) {
                        return {};
                    }
                }
                s.key(QStringLiteral("ctrl+l"));
                if (!s.waitForLatest(QStringLiteral("[StateTrace] focus composerInput"))) {
                    return {};
                }
                s.key(QStringLiteral("ctrl+shift+space"));
                if (!s.waitForLatest(QStringLiteral("[StateTrace] focus quickAskField"))) {
                    return {};
                }
                // Open's key, in the panel's field.
                s.key(QStringLiteral("ctrl+o"));
            }
            if (!windowGone(way == Way::PalettePick ? QStringLiteral("^Search conversations$")
                                                    : QStringLiteral("^Ask quelm$"))) {
                return {};
            }
            s.activateMainWindow();
            return QStringLiteral("composerInput");
        }
        }
        return {};
    }

    // What the key pressed last sent, now that the app has entered a screen since.
    void readPending() {
        if (m_pending.isEmpty()) {
            return;
        }
        for (const dev::LoggedRequest& r : session().service().requests()) {
            // A refreshed access token changes nothing.
            const bool changes = r.method == "POST" || r.method == "PATCH" || r.method == "PUT" || r.method == "DELETE";
            if (changes && r.path != "/auth/oauth2/token") {
                m_failures.append(QStringLiteral("%1: sent %2 %3")
                                      .arg(m_pending, QString::fromStdString(r.method), QString::fromStdString(r.path)));
            }
        }
        if (session().output().count(kSignedOut) > m_signOuts) {
            m_failures.append(m_pending + QStringLiteral(": signed out"));
        }
        m_pending.clear();
    }

    // The targets of a way in, from what the app reports.
    QList<Target> targets(Way way) {
        switch (way) {
        case Way::RowReturn:
        case Way::RowSpace: {
            QList<Target> rows;
            const QString line = session().latestLine(QStringLiteral("[StateTrace] sections "));
            for (const QString& name : line.section(QLatin1Char(' '), 2).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                rows.append({name, {}});
            }
            return rows;
        }
        case Way::CommandKey:
            return m_commands;
        case Way::SettingsWindow:
            return {{QStringLiteral("settings"), {}}};
        case Way::SettingsButton:
            return {{QStringLiteral("profile"), {}}};
        case Way::PalettePick:
        case Way::QuickAskOpen:
            return {{QStringLiteral("chat"), {}}};
        }
        return {};
    }

private slots:
    void init() {
        m_session = std::make_unique<AppSession>();
        QUELM_SKIP_UNLESS_USABLE(session());
        m_failures.clear();
        m_pending.clear();
        m_commands.clear();
        QVERIFY2(session().startSignedIn(), qPrintable(session().log()));
        // An administrator in two workspaces.
        QVERIFY(session().service().withState(
                    [](dev::DevState& s) { return s.me.value("workspaces").toArray().size(); }) >= 2);
        QVERIFY2(session().waitForLine("[StateTrace] superAdmin true"), qPrintable(session().log()));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return session().latestLine(QStringLiteral("[StateTrace] sections "), {}, 0)
                             .split(QLatin1Char(' '))
                             .contains(QStringLiteral("admin"));
                     },
                     test::patience(20000)),
                 qPrintable(session().log()));
        for (const QString& line : session().output().split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("[StateTrace] sectionCommand "))) {
                const QStringList parts = line.split(QLatin1Char(' '));
                m_commands.append({parts.value(3), parts.value(2)});
            }
        }
        QVERIFY2(m_commands.size() >= 2, qPrintable(session().log()));
        QVERIFY(!session().activateMainWindow().isEmpty());
    }

    void cleanup() {
        if (QTest::currentTestFailed() && m_session) {
            QStringList all = session().output().split(QLatin1Char('\n'));
            all.removeIf([](const QString& line) {
                return line.contains(QLatin1String(" painted ")) || line.startsWith(QLatin1String("[StateTrace] button")) ||
                       line.startsWith(QLatin1String("[StateTrace] row")) ||
                       line.startsWith(QLatin1String("[StateTrace] item"));
            });
            qWarning().noquote() << all.mid(qMax(0, int(all.size()) - 60)).join(QLatin1Char('\n'));
        }
        if (m_session) {
            m_session->stop();
        }
        m_session.reset();
    }

    void oneKeyAfterEntering_data() {
        QTest::addColumn<Way>("way");
        QTest::newRow("sidebar row, Return") << Way::RowReturn;
        QTest::newRow("sidebar row, Space") << Way::RowSpace;
        QTest::newRow("section command key") << Way::CommandKey;
        QTest::newRow("settings window, Ctrl+,") << Way::SettingsWindow;
        QTest::newRow("settings' Open Profile & Workspaces") << Way::SettingsButton;
        QTest::newRow("search palette pick") << Way::PalettePick;
        QTest::newRow("quick-ask panel's Open") << Way::QuickAskOpen;
    }

    void oneKeyAfterEntering() {
        QFETCH(Way, way);
        const QList<Target> entered = targets(way);
        QVERIFY2(!entered.isEmpty(), qPrintable(session().log()));
        // Space last: in the composer it leaves a space behind, which a Return would not send anyway.
        const QStringList keys{QStringLiteral("Return"), QStringLiteral("KP_Enter"), QStringLiteral("Delete"),
                               QStringLiteral("BackSpace"), QStringLiteral("space")};
        for (const QString& key : keys) {
            for (const Target& target : entered) {
                const QString where = target.section + (target.command.isEmpty() ? QString() : " (" + target.command + ")");
                const QString landing = enter(way, target);
                QVERIFY2(!landing.isEmpty(), qPrintable(where + " not entered\n" + session().log().right(3000)));
                readPending();
                if (!QTest::qWaitFor([&] { return session().focused() == landing; }, test::patience(5000))) {
                    m_failures.append(QStringLiteral("%1: the keyboard landed on %2, not on %3")
                                          .arg(where, session().focused(), landing));
                } else if (!session().waitForLatest(QStringLiteral("[StateTrace] focusInView %1 yes").arg(landing), 5000)) {
                    m_failures.append(QStringLiteral("%1: %2 is not in view").arg(where, landing));
                } else if (key == keys.first() && way == Way::CommandKey) {
                    QVERIFY(session().screenshot(QStringLiteral("keyentry-%1.png").arg(target.section)));
                }
                // What the key sends is read on the next entry: by then the app has handled it.
                session().service().resetData();
                session().service().clearLog();
                m_signOuts = session().output().count(kSignedOut);
                session().key(key);
                m_pending = where + QStringLiteral(", ") + key;
                if (way == Way::SettingsWindow) {
                    session().key(QStringLiteral("Escape"));
                    QVERIFY(windowGone(QStringLiteral("^Settings$")));
                    session().activateMainWindow();
                }
                // Signed out, nothing more can be entered: read what the key did and stop.
                if (session().waitForLatest(kSignedOut, 0)) {
                    readPending();
                    QFAIL(qPrintable(m_failures.join(QLatin1Char('\n'))));
                }
            }
        }
        qInfo("%lld screens entered, a key pressed on each", qlonglong(keys.size() * entered.size()));
        // One more entry, for the last key to be read.
        QVERIFY2(!enter(way, entered.first()).isEmpty(), qPrintable(session().log().right(3000)));
        readPending();
        QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestKeyEntryEndToEnd)
#include "tst_keyentry_e2e.moc"
