// The application's floating windows in the real binary, on a desktop with a window manager and
// a tray: with the main window closed, the commands' keys work from the quick-ask panel; the
// search palette and the quick-ask panel move when dragged by their background and resize when
// dragged by an edge, and keep the size the user gave them.

#include "support/AppSession.h"
#include "support/DesktopProgram.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace quelm;
using namespace quelm::test;

class TestPanelsE2E : public QObject {
    Q_OBJECT
    AppSession m_session;
    std::unique_ptr<DesktopProgram> m_windowManager;
    std::unique_ptr<DesktopProgram> m_tray;
    bool m_asked = false;

    static QString rectText(const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // The shown window with this title, if any; without waiting for one.
    static QString shownWindow(const QString& title) {
        return AppSession::run("xdotool", {"search", "--onlyvisible", "--name", title})
            .split('\n', Qt::SkipEmptyParts)
            .value(0);
    }

    // The shown window with this title, once there is one; empty if none came. Asked again and
    // again: a search that meets a window closing at that moment finds nothing.
    static QString waitForWindow(const QString& title) {
        QString found;
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                found = shownWindow(title);
                return !found.isEmpty();
            },
            patience(20000));
        return found;
    }

    // Presses the left button at a point of the window, moves the pointer by `by` and releases
    // it once `arrived` holds. The pointer goes back and forth by one point until the window has
    // followed (the app may take the press after the first motion), and always ends at the same
    // place.
    static bool drag(const QString& window, const QPoint& at, const QPoint& by,
                     const std::function<bool()>& arrived) {
        const QRect frame = AppSession::windowRect(window);
        const QPoint start = frame.topLeft() + at;
        const QPoint end = start + by;
        AppSession::run("xdotool", {"mousemove", QString::number(start.x()), QString::number(start.y()),
                                    "mousedown", "1"});
        const bool followed = QTest::qWaitFor(
            [&] {
                AppSession::run("xdotool",
                                {"mousemove", QString::number(end.x() - 1), QString::number(end.y()),
                                 "mousemove", QString::number(end.x()), QString::number(end.y())});
                return arrived();
            },
            patience(20000));
        AppSession::run("xdotool", {"mouseup", "1"});
        return followed;
    }

    // Opens the quick-ask panel with the global hot key and waits until its field has the keyboard.
    bool openQuickAsk() {
        m_session.key("ctrl+shift+space");
        return m_session.waitForLatest("[StateTrace] focus quickAskField") &&
               !waitForWindow("^Ask quelm$").isEmpty();
    }

    // Opens the search palette from the quick-ask panel (with the main window closed, the panel is
    // the window that takes the keys) and waits until its query field has the keyboard.
    QString openPalette() {
        if (!openQuickAsk()) {
            return {};
        }
        m_session.key("ctrl+k");
        return m_session.waitForLatest("[StateTrace] focus paletteQuery")
                   ? waitForWindow("^Search conversations$")
                   : QString();
    }

    QString settingsFile() const {
        return QDir(m_session.homePath()).filePath("xdg_config_home/quelm/quelm.conf");
    }

private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
            QSKIP("needs openbox and trayer (scripts/setup installs them)");
        }
        m_windowManager = std::make_unique<DesktopProgram>(QStringLiteral("openbox"));
        QVERIFY(m_windowManager->started());
        QVERIFY2(QTest::qWaitFor([] { return DesktopProgram::windowManagerAnswers(); }, patience(30000)),
                 qPrintable(m_windowManager->describe()));
        // Without a tray, closing the main window would end the app.
        m_tray = std::make_unique<DesktopProgram>(
            QStringLiteral("trayer"), QStringList{"--edge", "top", "--align", "right", "--widthtype",
                                                  "request", "--height", "24", "--SetDockType", "true"});
        QVERIFY(m_tray->started());
        QVERIFY2(QTest::qWaitFor(
                     [] {
                         return !AppSession::run("xdotool", {"search", "--onlyvisible", "--class", "trayer"})
                                     .trimmed()
                                     .isEmpty();
                     },
                     patience(60000)),
                 qPrintable(m_tray->describe()));
        m_session.service().withState(
            [](dev::DevState& s) { dev::addDemoHistory(s, QDateTime::currentDateTime()); });
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(
            !m_session.latestLine("[StateTrace] conversations ", "[StateTrace] conversations 0").isEmpty(),
            qPrintable(m_session.output()));
    }

    void cleanupTestCase() {
        m_session.stop();
        m_tray.reset();
        m_windowManager.reset();
    }

    // The panel and the main window show one conversation: a question asked in the panel and
    // edited in the main window (the panel's rows offer no edit of their own) shows its new text
    // when the panel comes back.
    void quickAskShowsAnEditedQuestion() {
        const auto answered = [this](qsizetype before) {
            return QTest::qWaitFor(
                [&] {
                    return m_session.output().count(QStringLiteral("[StateTrace] isStreaming false")) >
                           before;
                },
                patience(30000));
        };
        const auto focusOn = [this](const QString& name) {
            return QTest::qWaitFor([&] { return m_session.focused() == name; }, patience(10000));
        };
        // Short answers, so that the question stays in the panel's view, its row built, while the
        // panel is hidden: a row scrolled away is built anew from the edited message anyway.
        dev::ScriptedResponse shortAnswer;
        shortAnswer.contentType = "text/event-stream";
        shortAnswer.headers.push_back({"x-conversation-id", "conv-panel-edit"});
        for (const QJsonObject& frame : {QJsonObject{{"type", "text-delta"}, {"delta", "A short answer."}},
                                         QJsonObject{{"type", "finish"}}}) {
            shortAnswer.chunks.push_back(
                "data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString() + "\n\n");
        }
        shortAnswer.times = 2;
        m_session.service().script("POST", "/v1/chat", shortAnswer);
        // Summoned over the main window, which has the keyboard: the panel keeps it.
        QVERIFY(!m_session.activateMainWindow().isEmpty());
        QVERIFY2(openQuickAsk(), qPrintable(m_session.output().right(900)));
        qsizetype answers = m_session.output().count(QStringLiteral("[StateTrace] isStreaming false"));
        m_session.type(QStringLiteral("Asked from the panel"));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(answered(answers), qPrintable(m_session.output().right(1500)));
        QVERIFY2(
            m_session.waitForLine(QStringLiteral("[StateTrace] text quickAskQuestion Asked from the panel")),
            qPrintable(m_session.output().right(1500)));

        // The panel's Open brings the main window up with the conversation.
        m_session.key(QStringLiteral("ctrl+o"));
        QVERIFY(QTest::qWaitFor([] { return shownWindow("^Ask quelm$").isEmpty(); }, patience(20000)));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(m_session.output().right(1500)));
        QVERIFY2(m_session.press(QStringLiteral("editMessageButton")),
                 qPrintable(m_session.output().right(1500)));
        QVERIFY2(focusOn(QStringLiteral("editField")), qPrintable(m_session.output().right(1500)));
        m_session.type(QStringLiteral(", edited"));
        answers = m_session.output().count(QStringLiteral("[StateTrace] isStreaming false"));
        m_session.key(QStringLiteral("ctrl+Return"));
        QVERIFY2(answered(answers), qPrintable(m_session.output().right(1500)));

        // The panel comes back over the main window that the app itself brought up.
        QVERIFY2(openQuickAsk(), qPrintable(m_session.output().right(900)));
        QVERIFY2(m_session.waitForLine(
                     QStringLiteral("[StateTrace] text quickAskQuestion Asked from the panel, edited")),
                 qPrintable(m_session.output().right(1500)));
        QVERIFY(m_session.screenshot("panels-quick-ask-edited.png"));
        QCOMPARE(m_session.focused(), QStringLiteral("quickAskField"));
        m_session.key(QStringLiteral("Escape"));
        QVERIFY(QTest::qWaitFor([] { return shownWindow("^Ask quelm$").isEmpty(); }, patience(20000)));
    }

    // Closed, the main window takes its menu bar along; the keys of its commands work on from the
    // quick-ask panel and the search palette.
    void commandsWithTheMainWindowClosed() {
        if (!shownWindow("^quelm$").isEmpty()) {
            QVERIFY(!m_session.activateMainWindow().isEmpty());
            m_session.key("alt+F4");
            QVERIFY2(QTest::qWaitFor([] { return shownWindow("^quelm$").isEmpty(); }, patience(20000)),
                     "the main window did not close");
        }
        QVERIFY(m_session.process()->state() == QProcess::Running);

        // From the quick-ask panel Ctrl+K opens the palette, and from the palette Ctrl+2 shows the
        // profile in the main window (closed).
        QVERIFY2(!openPalette().isEmpty(), qPrintable(m_session.output().right(900)));
        m_session.key("ctrl+2");
        QVERIFY2(m_session.waitForLine("[StateTrace] section profile"),
                 qPrintable(m_session.output().right(900)));
        QVERIFY(m_session.screenshot("panels-commands-without-main-window.png"));
    }

    // The palette grows with its right edge and moves with its background; shown again, it keeps
    // the new size, centred again.
    void paletteMovesAndResizes() {
        QString palette = shownWindow("^Search conversations$");
        if (palette.isEmpty()) {
            palette = openPalette();
        }
        QVERIFY2(!palette.isEmpty(), qPrintable(m_session.output().right(900)));
        const QRect start = AppSession::windowRect(palette);
        QVERIFY2(drag(palette, QPoint(start.width() - 2, start.height() / 2), QPoint(80, 0),
                      [&] { return AppSession::windowRect(palette).width() == start.width() + 80; }),
                 qPrintable(rectText(AppSession::windowRect(palette)) + " from " + rectText(start)));
        const QRect resized = AppSession::windowRect(palette);
        QVERIFY2(drag(palette, QPoint(10, 22), QPoint(40, 30),
                      [&] {
                          return AppSession::windowRect(palette).topLeft() ==
                                 resized.topLeft() + QPoint(40, 30);
                      }),
                 qPrintable(rectText(AppSession::windowRect(palette)) + " from " + rectText(resized)));
        QCOMPARE(AppSession::windowRect(palette).size(), resized.size());
        QVERIFY(m_session.screenshot("panels-palette-resized.png"));

        m_session.key("Escape");
        QVERIFY(
            QTest::qWaitFor([] { return shownWindow("^Search conversations$").isEmpty(); }, patience(20000)));
        palette = openPalette();
        QVERIFY2(!palette.isEmpty(), qPrintable(m_session.output().right(900)));
        QTRY_COMPARE_WITH_TIMEOUT(AppSession::windowRect(palette).size(),
                                  QSize(start.width() + 80, start.height()), patience(20000));
        m_session.key("Escape");
    }

    // The quick-ask panel grows with its right edge: the width is stored for the next showing.
    void quickAskResizes() {
        QVERIFY2(openQuickAsk(), qPrintable(m_session.output().right(900)));
        const QString panel = waitForWindow("^Ask quelm$");
        const QRect start = AppSession::windowRect(panel);
        QVERIFY2(drag(panel, QPoint(start.width() - 2, start.height() / 2), QPoint(80, 0),
                      [&] { return AppSession::windowRect(panel).width() == start.width() + 80; }),
                 qPrintable(rectText(AppSession::windowRect(panel)) + " from " + rectText(start)));
        QTRY_COMPARE_WITH_TIMEOUT(
            QSettings(settingsFile(), QSettings::IniFormat).value("spotlight.width").toInt(),
            start.width() + 80, patience(20000));
        QVERIFY(m_session.screenshot("panels-quick-ask-resized.png"));
    }

    // Escape hides the quick-ask panel wherever the keyboard is in it, not only in its field. The
    // panel's buttons and transcript show once the conversation has messages.
    void escapeFromEveryControl_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("field") << "quickAskField";
        QTest::newRow("new chat") << "quickAskNewChat";
        QTest::newRow("open") << "quickAskOpen";
        QTest::newRow("transcript") << "quickAskTranscript";
    }
    void escapeFromEveryControl() {
        QFETCH(QString, control);
        if (!shownWindow("^Ask quelm$").isEmpty()) {
            // Left open by the test before; its field has the keyboard.
            m_session.key("Escape");
            QVERIFY(QTest::qWaitFor([] { return shownWindow("^Ask quelm$").isEmpty(); }, patience(20000)));
        }
        if (!m_asked) {
            QVERIFY2(openQuickAsk(), qPrintable(m_session.output().right(900)));
            m_session.type(QStringLiteral("How do panels work?"));
            m_session.key("Return");
            QVERIFY2(m_session.waitForLine("[StateTrace] appended user How do panels work?"),
                     qPrintable(m_session.output().right(900)));
            QVERIFY2(m_session.waitForLatest("[StateTrace] isStreaming false"),
                     qPrintable(m_session.output().right(900)));
            m_asked = true;
            m_session.key("Escape");
            QVERIFY(QTest::qWaitFor([] { return shownWindow("^Ask quelm$").isEmpty(); }, patience(20000)));
        }
        QVERIFY2(openQuickAsk(), qPrintable(m_session.output().right(900)));
        QVERIFY2(m_session.tabTo(control), qPrintable(m_session.output().right(900)));
        m_session.key("Escape");
        QVERIFY2(QTest::qWaitFor([] { return shownWindow("^Ask quelm$").isEmpty(); }, patience(20000)),
                 qPrintable("still shown with the focus on " + m_session.focused()));
    }

    // With the main window closed, a conversation chosen in the palette opens in the main window,
    // which comes up to show it.
    void paletteShowsTheMainWindow() {
        if (!shownWindow("^quelm$").isEmpty()) {
            QVERIFY(!m_session.activateMainWindow().isEmpty());
            m_session.key("alt+F4");
            QVERIFY2(QTest::qWaitFor([] { return shownWindow("^quelm$").isEmpty(); }, patience(20000)),
                     "the main window did not close");
        }
        const QString before = m_session.latestLine("[StateTrace] conversationID ");
        QVERIFY2(!openPalette().isEmpty(), qPrintable(m_session.output().right(900)));
        // The second row: the first may be the conversation open already.
        m_session.key("Down");
        m_session.key("Return");
        QVERIFY2(QTest::qWaitFor(
                     [&] { return m_session.latestLine("[StateTrace] conversationID ", {}, 0) != before; },
                     patience(20000)),
                 qPrintable(m_session.output().right(900)));
        QVERIFY2(!waitForWindow("^quelm$").isEmpty(), "the main window did not come up");
        // The window manager may map the main window before it has unmapped the palette.
        QVERIFY2(QTest::qWaitFor([] { return shownWindow("^Search conversations$").isEmpty(); }, patience(20000)),
                 "the palette stayed");
        QVERIFY(m_session.screenshot("panels-palette-opened-in-main-window.png"));
    }
};

QTEST_MAIN(TestPanelsE2E)
#include "tst_panels_e2e.moc"
