// Every screen of the real binary from the keyboard alone: each is reached with Tab, arrows or
// a command key, acted on with Return or Space, and left with Escape or Alt+Left; after every
// action some control has the keyboard (the state trace names it; "none" would mean nothing).
// The sidebar's history is walked too: a conversation opened, renamed while the list reloads
// under the field, and deleted. A control that goes while it has the keyboard hands it to one
// beside it, and a control Tab reaches is on screen.

#include "support/AppSession.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QTest>

using namespace quelm;
using quelm::test::AppSession;

class TestKeyboardEndToEnd : public QObject {
    Q_OBJECT
    AppSession m_session;

    // Once the app has handled what was sent, a named control has the keyboard.
    bool focusKept() {
        return QTest::qWaitFor(
            [&] {
                const QString name = m_session.focused();
                return !name.isEmpty() && name != QLatin1String("none");
            },
            test::patience(5000));
    }
    bool focusOn(const QString& name) {
        return QTest::qWaitFor([&] { return m_session.focused() == name; }, test::patience(10000));
    }
    // Tabs a few steps through the screen shown, the keyboard never lost on the way.
    bool walk(int steps) {
        for (int i = 0; i < steps; ++i) {
            if (!m_session.tab() || !focusKept()) {
                return false;
            }
        }
        return true;
    }
    // The last lines the app printed, for a failure message.
    QString recent() {
        QStringList all = m_session.output().split(QLatin1Char('\n'));
        all.removeIf([](const QString& line) {
            return line.contains(QLatin1String(" painted ")) || line.startsWith(QLatin1String("[AuthClient]")) ||
                   line.startsWith(QLatin1String("[StateTrace] streamed")) ||
                   line.startsWith(QLatin1String("[StateTrace] button")) ||
                   line.startsWith(QLatin1String("[StateTrace] row")) ||
                   line.startsWith(QLatin1String("[StateTrace] item"));
        });
        return all.mid(qMax(0, int(all.size()) - 8)).join(QLatin1Char('\n'));
    }
    int lines(const QString& prefix) { return int(m_session.output().count(prefix)); }
    // Something is drawn on this part of the screen: enough of its pixels stand out from its most
    // common colour, the background. A control the window painted but the display never got
    // leaves the plain background of its row.
    static bool drawnOn(const QImage& part, QString* why) {
        const QImage image = part.convertToFormat(QImage::Format_RGB32);
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ++counts[image.pixel(x, y)];
            }
        }
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(background)) {
                background = it.key();
            }
        }
        int standingOut = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background)) +
                        qAbs(qBlue(p) - qBlue(background)) >
                    96) {
                    ++standingOut;
                }
            }
        }
        *why = QStringLiteral("%1 of %2 pixels stand out from the background %3")
                   .arg(standingOut)
                   .arg(image.width() * image.height())
                   .arg(QColor(background).name());
        return standingOut * 50 >= image.width() * image.height();
    }
    // Opens a footer section with the keyboard (Space, or Return) and waits for it.
    bool openSection(const QString& section, const QString& key = QStringLiteral("space")) {
        if (!m_session.tabTo(QStringLiteral("sectionRow_") + section)) {
            return false;
        }
        m_session.key(key);
        return m_session.waitForLatest(QStringLiteral("[StateTrace] section ") + section) && focusKept();
    }

private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        // A conversation whose question is 100,000 characters long, the oldest of the list.
        m_session.service().withState([](dev::DevState& s) {
            const auto text = [](const QString& value) {
                return QJsonArray{QJsonObject{{"type", "text"}, {"text", value}}};
            };
            dev::DevConversation chat;
            chat.id = QStringLiteral("c0d1e2f3-1009-4a5b-9c6d-7e8f90a1b2c3");
            chat.title = QStringLiteral("Long question");
            chat.createdAt = QStringLiteral("2020-01-01T08:00:00Z");
            chat.messages = {
                QJsonObject{{"id", "m-901"},
                            {"role", "user"},
                            {"parts", text(QStringLiteral("words ").repeated(16667))}},
                QJsonObject{{"id", "m-902"},
                            {"role", "assistant"},
                            {"parts", text(QStringLiteral("A short answer."))}},
            };
            s.conversations.push_back(chat);
        });
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(m_session.waitForLine("[StateTrace] currentWorkspace acme"), qPrintable(recent()));
        QVERIFY2(m_session.waitForLine("[StateTrace] superAdmin true"), qPrintable(recent()));
        QVERIFY(!m_session.activateMainWindow().isEmpty());
    }

    void cleanupTestCase() { m_session.stop(); }

    // A failure message is cut short: the trace of a failed step goes to the log in full.
    void cleanup() {
        if (QTest::currentTestFailed()) {
            QStringList all = m_session.output().split(QLatin1Char('\n'));
            qWarning().noquote() << all.mid(qMax(0, int(all.size()) - 150)).join(QLatin1Char('\n'));
            qWarning().noquote() << m_session.errors().right(3000);
            qWarning().noquote() << "the display's keyboard is on"
                                 << AppSession::run(QStringLiteral("xdotool"),
                                                    {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
        }
    }

    // The chat: a question, then its answer's actions and the question's edit pencil with Tab.
    void chat() {
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
        QVERIFY2(m_session.ask(QStringLiteral("Hello from the keyboard")), qPrintable(recent()));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] isStreaming false")),
                 qPrintable(recent()));
        for (const QString& name : {QStringLiteral("copyMessageButton"), QStringLiteral("goodResponseButton"),
                                    QStringLiteral("badResponseButton"), QStringLiteral("regenerateButton"),
                                    QStringLiteral("continueButton")}) {
            QVERIFY2(m_session.tabTo(name), qPrintable(name + "\n" + recent()));
        }
        QVERIFY2(m_session.press(QStringLiteral("copyMessageButton")), qPrintable(recent()));
        QVERIFY(focusKept());
        QVERIFY(m_session.screenshot("keyboard-answer-actions.png"));
        QVERIFY2(m_session.press(QStringLiteral("editMessageButton")), qPrintable(recent()));
        QVERIFY2(focusOn(QStringLiteral("editField")), qPrintable(recent()));
        m_session.key(QStringLiteral("Escape"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));

        // An edit sent with Ctrl+Return, the pointer away: the question's versions show at once,
        // "‹ 2 / 2 ›", on the screen and not only in the window's paint.
        QVERIFY(m_session.latestLine(QStringLiteral("[StateTrace] button branchCounter "), {}, 0).isEmpty());
        const QRect screen = AppSession::screenRect();
        AppSession::run(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(screen.right()), QString::number(screen.bottom())});
        QVERIFY2(m_session.press(QStringLiteral("editMessageButton")), qPrintable(recent()));
        QVERIFY2(focusOn(QStringLiteral("editField")), qPrintable(recent()));
        m_session.type(QStringLiteral(", edited"));
        const qsizetype answers = m_session.output().count(QStringLiteral("[StateTrace] isStreaming false"));
        m_session.key(QStringLiteral("ctrl+Return"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_session.output().count(QStringLiteral("[StateTrace] isStreaming false")) > answers;
                     },
                     test::patience(30000)),
                 qPrintable(recent()));
        QVERIFY2(!m_session.latestLine(QStringLiteral("[StateTrace] button branchCounter ")).isEmpty(),
                 qPrintable(recent()));
        QVERIFY(m_session.screenshot("keyboard-edit-versions.png"));
        // Where the switcher was last painted, and the part of the screen its list shows.
        const QStringList area = m_session.latestLine(QStringLiteral("[StateTrace] area branchNavigator "))
                                     .split(QLatin1Char(' '));
        QCOMPARE(area.size(), 13);
        const QRect switcher(area[3].toInt(), area[4].toInt(), area[5].toInt(), area[6].toInt());
        const QRect list(area[9].toInt(), area[10].toInt(), area[11].toInt(), area[12].toInt());
        QVERIFY2(!switcher.isEmpty() && list.contains(switcher), qPrintable(area.join(QLatin1Char(' '))));
        const QImage shown(m_session.artifactsPath() + QStringLiteral("/keyboard-edit-versions.png"));
        QVERIFY(shown.rect().contains(switcher));
        QString why;
        QVERIFY2(drawnOn(shown.copy(switcher), &why), qPrintable(why));
    }

    // Continue and Regenerate pressed with Space hide with the answer's other actions while it
    // streams. The keyboard goes to the composer for both: never on the strip's vote, which the
    // next Space would record, nor on the sidebar's "New chat", where it would cancel the answer
    // and start over. That next Space acts where the keyboard went.
    void answerActionsHandTheKeyboardOn_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("landing");
        QTest::newRow("continue: the composer") << "continueButton"
                                                << "composerInput";
        QTest::newRow("regenerate: the composer") << "regenerateButton"
                                                  << "composerInput";
    }

    void answerActionsHandTheKeyboardOn() {
        QFETCH(QString, action);
        QFETCH(QString, landing);
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
        QVERIFY2(m_session.tabTo(action), qPrintable(recent()));
        const QString conversation = m_session.latestLine(QStringLiteral("[StateTrace] conversationID "));
        const int newChat = lines(QStringLiteral("[StateTrace] focus newChatButton"));
        const int answers = lines(QStringLiteral("[StateTrace] isStreaming false"));
        m_session.key(QStringLiteral("space"));
        QVERIFY2(
            QTest::qWaitFor([&] { return lines(QStringLiteral("[StateTrace] isStreaming false")) > answers; },
                            test::patience(30000)),
            qPrintable(recent()));
        QVERIFY2(focusOn(landing), qPrintable(recent()));
        QCOMPARE(lines(QStringLiteral("[StateTrace] focus newChatButton")), newChat);

        m_session.key(QStringLiteral("space"));
        if (landing == QLatin1String("composerInput")) {
            m_session.key(QStringLiteral("BackSpace"));
        }
        // Keys are handled in order: once the search has the keyboard, the Space was handled.
        m_session.key(QStringLiteral("ctrl+f"));
        QVERIFY2(focusOn(QStringLiteral("historySearch")), qPrintable(recent()));
        QCOMPARE(lines(QStringLiteral("[StateTrace] focus newChatButton")), newChat);
        m_session.key(QStringLiteral("Escape"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
        QCOMPARE(m_session.latestLine(QStringLiteral("[StateTrace] conversationID ")), conversation);
    }

    // A menu opened from the keyboard and closed with Escape, or by an item that leaves the
    // screen as it is (a copy), gives the keyboard back to what opened it, and the next Tab moves
    // on from there.
    void menuLeftWithEscape_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("openKey");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("leaveKeys");
        const QStringList escape{QStringLiteral("Escape")};
        QTest::newRow("model picker, Space") << "modelPicker"
                                             << "space"
                                             << "modelPickerMenu" << escape;
        QTest::newRow("model picker, Return") << "modelPicker"
                                              << "Return"
                                              << "modelPickerMenu" << escape;
        QTest::newRow("conversation row, Shift+F10") << "historyList"
                                                     << "shift+F10"
                                                     << "rowMenu" << escape;
        QTest::newRow("conversation row, menu key") << "historyList"
                                                    << "Menu"
                                                    << "rowMenu" << escape;
        QTest::newRow("conversation row, Copy link") << "historyList"
                                                     << "Menu"
                                                     << "rowMenu" << QStringList{"Down", "Return"};
        QTest::newRow("conversation's … button, Copy link") << "moreActionsButton"
                                                           << "space"
                                                           << "rowMenu" << QStringList{"Down", "Return"};
        QTest::newRow("conversation row, Copy title") << "historyList"
                                                      << "Menu"
                                                      << "rowMenu" << QStringList{"Down", "Down", "Return"};
    }

    void menuLeftWithEscape() {
        QFETCH(QString, opener);
        QFETCH(QString, openKey);
        QFETCH(QString, menu);
        QFETCH(QStringList, leaveKeys);
        const QString shownLine = QStringLiteral("[StateTrace] shown ") + menu;
        const int shown = lines(shownLine);
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
        if (opener == QLatin1String("historyList")) {
            m_session.key(QStringLiteral("ctrl+f"));
            QVERIFY2(focusOn(QStringLiteral("historySearch")), qPrintable(recent()));
            m_session.key(QStringLiteral("Down"));
        } else {
            QVERIFY2(m_session.tabTo(opener), qPrintable(recent()));
        }
        QVERIFY2(focusOn(opener), qPrintable(recent()));
        m_session.key(openKey);
        QVERIFY2(QTest::qWaitFor([&] { return lines(shownLine) > shown; }, test::patience(10000)),
                 qPrintable(recent()));
        QVERIFY(m_session.screenshot(QStringLiteral("keyboard-menu-%1.png")
                                         .arg(QTest::currentDataTag())
                                         .replace(QLatin1Char(' '), QLatin1Char('-'))));
        for (const QString& key : leaveKeys) {
            m_session.key(key);
        }
        QVERIFY2(focusOn(opener), qPrintable(recent()));
        QVERIFY2(m_session.tab() && focusKept() && m_session.focused() != opener, qPrintable(recent()));
        QCOMPARE(lines(shownLine), shown + 1);
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
    }

    // The pencil of a question longer than the window, reached with Tab, is scrolled into view.
    void longQuestionPencilShows() {
        m_session.key(QStringLiteral("ctrl+f"));
        QVERIFY2(focusOn(QStringLiteral("historySearch")), qPrintable(recent()));
        m_session.type(QStringLiteral("Long question"));
        m_session.key(QStringLiteral("Down"));
        QVERIFY2(focusOn(QStringLiteral("historyList")), qPrintable(recent()));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.waitForLatest(
                     QStringLiteral("[StateTrace] conversationID c0d1e2f3-1009-4a5b-9c6d-7e8f90a1b2c3")),
                 qPrintable(recent()));
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
        QVERIFY2(m_session.tabTo(QStringLiteral("editMessageButton")), qPrintable(recent()));
        QVERIFY2(
            m_session.waitForLatest(QStringLiteral("[StateTrace] focusInView editMessageButton yes"), 10000),
            qPrintable(recent()));
        QVERIFY(m_session.screenshot("keyboard-long-question-pencil.png"));
        // Back to where the other tests start from.
        m_session.key(QStringLiteral("ctrl+f"));
        m_session.key(QStringLiteral("Escape"));
        m_session.key(QStringLiteral("Escape"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
    }

    // The history: the search clears and is left with Escape; Down enters the conversations,
    // Return opens one; the menu key renames it while the list reloads under the field, and
    // deletes it after the confirmation. The keyboard ends in the composer each time.
    void sidebarHistory() {
        m_session.key(QStringLiteral("ctrl+f"));
        QVERIFY2(focusOn(QStringLiteral("historySearch")), qPrintable(recent()));
        m_session.type(QStringLiteral("lisbon"));
        m_session.key(QStringLiteral("Escape"));
        m_session.key(QStringLiteral("Escape"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));

        m_session.key(QStringLiteral("ctrl+f"));
        QVERIFY2(focusOn(QStringLiteral("historySearch")), qPrintable(recent()));
        m_session.key(QStringLiteral("Down"));
        QVERIFY2(focusOn(QStringLiteral("historyList")), qPrintable(recent()));
        const QString before = m_session.latestLine(QStringLiteral("[StateTrace] conversationID "));
        m_session.key(QStringLiteral("Down"));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return m_session.latestLine(QStringLiteral("[StateTrace] conversationID ")) != before;
                     },
                     test::patience(20000)),
                 qPrintable(recent()));
        const QString id =
            m_session.latestLine(QStringLiteral("[StateTrace] conversationID ")).section(QLatin1Char(' '), 2);
        QVERIFY(!id.isEmpty());
        QVERIFY(focusOn(QStringLiteral("historyList")));

        // Rename from the row's menu: the name goes into the field, not into the composer.
        m_session.key(QStringLiteral("shift+F10"));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(focusOn(QStringLiteral("renameField")), qPrintable(recent()));
        m_session.key(QStringLiteral("ctrl+a"));
        m_session.type(QStringLiteral("Keyboard"));
        // The list reloads while the field is open: a question asked from the quick-ask panel
        // meanwhile, whose answer brings the list again.
        const int reloads = lines(QStringLiteral("[StateTrace] conversations "));
        m_session.key(QStringLiteral("ctrl+shift+space"));
        QVERIFY(!m_session.window(QStringLiteral("^Ask quelm$")).isEmpty());
        m_session.type(QStringLiteral("Meanwhile"));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.waitForLine(QStringLiteral("[StateTrace] appended user Meanwhile")),
                 qPrintable(recent()));
        QVERIFY2(QTest::qWaitFor([&] { return lines(QStringLiteral("[StateTrace] conversations ")) > reloads; },
                                 test::patience(20000)),
                 qPrintable(recent()));
        m_session.key(QStringLiteral("Escape"));
        QVERIFY(!m_session.activateMainWindow().isEmpty());
        QVERIFY2(focusOn(QStringLiteral("renameField")), qPrintable(recent()));
        m_session.type(QStringLiteral(" walk"));
        m_session.service().clearLog();
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.waitForRequest("PATCH", "/v1/conversations/" + id.toStdString()),
                 qPrintable(recent()));
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromStdString(
                m_session.service().requests("PATCH", "/v1/conversations/" + id.toStdString()).front().body)
                .contains(QStringLiteral("Keyboard walk")),
            test::patience(20000));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
        QVERIFY(!m_session.output().contains(QStringLiteral("[StateTrace] appended user Keyboard")));
        QVERIFY(m_session.screenshot("keyboard-renamed.png"));

        // Delete from the menu, the last item, after the confirmation.
        m_session.key(QStringLiteral("ctrl+f"));
        QVERIFY2(focusOn(QStringLiteral("historySearch")), qPrintable(recent()));
        m_session.key(QStringLiteral("Down"));
        QVERIFY2(focusOn(QStringLiteral("historyList")), qPrintable(recent()));
        m_session.key(QStringLiteral("shift+F10"));
        for (int i = 0; i < 3; ++i) {
            m_session.key(QStringLiteral("Down"));
        }
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.tabTo(QStringLiteral("confirmDeleteButton")), qPrintable(recent()));
        QVERIFY(m_session.screenshot("keyboard-delete-confirmation.png"));
        m_session.key(QStringLiteral("space"));
        QVERIFY2(m_session.waitForRequest("DELETE", "/v1/conversations/" + id.toStdString()),
                 qPrintable(recent()));
        // A desktop's window manager hands the keyboard back to the main window when the box
        // closes; the test's display has none.
        QVERIFY(!m_session.activateMainWindow().isEmpty());
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
    }

    // The settings window: it opens with the keyboard on itself, not on "Sign out", which one
    // Space would press; walked with Tab and closed with Escape.
    void settingsWindow() {
        m_session.key(QStringLiteral("ctrl+comma"));
        QVERIFY(!m_session.window(QStringLiteral("^Settings$")).isEmpty());
        QVERIFY2(focusOn(QStringLiteral("settingsWindow")), qPrintable(recent()));
        QVERIFY2(m_session.tab() && focusOn(QStringLiteral("signOutButton")), qPrintable(recent()));
        QVERIFY(m_session.screenshot("keyboard-settings-sign-out.png"));
        QVERIFY2(focusKept() && walk(2), qPrintable(recent()));
        QVERIFY(m_session.screenshot("keyboard-settings.png"));
        m_session.key(QStringLiteral("Escape"));
        QVERIFY(!m_session.activateMainWindow().isEmpty());
        QVERIFY(focusKept());
    }

    // The footer's sections, each walked with Tab; pushed screens are left with Escape and
    // Alt+Left, the keyboard back on the link that opened them.
    void sections() {
        QVERIFY2(openSection(QStringLiteral("quelmSettings")), qPrintable(recent()));
        QVERIFY2(m_session.tabTo(QStringLiteral("quelmSettingsTabs")), qPrintable(recent()));
        m_session.key(QStringLiteral("Right"));
        QVERIFY2(focusKept() && walk(3), qPrintable(recent()));

        QVERIFY2(openSection(QStringLiteral("integrations"), QStringLiteral("Return")), qPrintable(recent()));
        QVERIFY2(m_session.tabTo(QStringLiteral("disconnectButton")), qPrintable(recent()));
        QVERIFY2(walk(2), qPrintable(recent()));

        QVERIFY2(openSection(QStringLiteral("marketplace")), qPrintable(recent()));
        QVERIFY2(m_session.tabTo(QStringLiteral("marketplaceList")), qPrintable(recent()));
        m_session.key(QStringLiteral("Down"));
        QVERIFY2(walk(2), qPrintable(recent()));

        QVERIFY2(openSection(QStringLiteral("workspace")), qPrintable(recent()));
        QVERIFY2(m_session.pressAway(QStringLiteral("membersLink")), qPrintable(recent()));
        QVERIFY2(m_session.tabTo(QStringLiteral("membersList")), qPrintable(recent()));
        QVERIFY(m_session.screenshot("keyboard-members.png"));
        m_session.key(QStringLiteral("Escape"));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] focus membersLink")) ||
                     m_session.waitForLatest(QStringLiteral("[StateTrace] focus groupedForm")),
                 qPrintable(recent()));
        // A link row, pressed with Return.
        QVERIFY2(m_session.tabTo(QStringLiteral("auditLink")), qPrintable(recent()));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(QTest::qWaitFor([&] { return m_session.focused() != QStringLiteral("auditLink"); },
                                 test::patience(20000)),
                 qPrintable(recent()));
        QVERIFY2(focusKept(), qPrintable(recent()));
        m_session.key(QStringLiteral("alt+Left"));
        QVERIFY2(focusKept() && m_session.focused() != QStringLiteral("newChatButton"), qPrintable(recent()));

        QVERIFY2(openSection(QStringLiteral("admin")), qPrintable(recent()));
        QVERIFY2(m_session.tabTo(QStringLiteral("adminOverviewList")), qPrintable(recent()));
        QVERIFY2(walk(2), qPrintable(recent()));

        // Back to the chat with its command key: the keyboard goes into the composer.
        m_session.key(QStringLiteral("ctrl+1"));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] section chat")), qPrintable(recent()));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));

        // The profile last: without a window manager the display's keyboard sometimes leaves the
        // window during a workspace switch (to no window at all), which a desktop would not do.
        // The section opens with the keyboard on its row; Tab goes from there into the screen
        // without stopping on the form, which shows no focus, and down the workspaces to
        // "Sign out" below them.
        QVERIFY2(openSection(QStringLiteral("profile")), qPrintable(recent()));
        QVERIFY2(focusOn(QStringLiteral("sectionRow_profile")), qPrintable(recent()));
        const int onForm = lines(QStringLiteral("[StateTrace] focus groupedForm"));
        QVERIFY2(m_session.tabTo(QStringLiteral("switchButton")), qPrintable(recent()));
        QCOMPARE(lines(QStringLiteral("[StateTrace] focus groupedForm")), onForm);
        QVERIFY2(m_session.tab() && m_session.focused() == QStringLiteral("signOutButton"),
                 qPrintable(recent()));
        m_session.key(QStringLiteral("shift+Tab"));
        QVERIFY2(focusOn(QStringLiteral("switchButton")), qPrintable(recent()));
        m_session.key(QStringLiteral("space"));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] currentWorkspace side-project")),
                 qPrintable(recent()));
        QVERIFY(m_session.waitForRequest("GET", "/v1/me/profile"));
        // Back on the section's row: not on the other workspace's "Switch", where one more
        // Space would switch back, nor on "New chat".
        QVERIFY2(focusOn(QStringLiteral("sectionRow_profile")), qPrintable(recent()));
    }
};

QTEST_MAIN(TestKeyboardEndToEnd)
#include "tst_keyboard_e2e.moc"
