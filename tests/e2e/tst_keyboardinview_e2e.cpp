// The keyboard stays where the user can see it, in the real binary at 980×700: a section row
// opened with Return keeps its place in the sidebar's view, and Tab and Shift+Tab go through
// the transcript in reading order, top to bottom, the question scrolled out of view included,
// each control they reach scrolled into view. The state trace says whether the focused control
// is in view; the screenshots show it.

#include "support/AppSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace quelm;
using quelm::test::AppSession;

namespace {

const QString kConversation = QStringLiteral("c0d1e2f3-1010-4a5b-9c6d-7e8f90a1b2c3");

// The transcript's controls in reading order: each question's pencil, then its answer's tool
// call, copy and votes; the last answer's regenerate and continue after them.
const QStringList kReadingOrder{
    "editMessageButton", "toolRowButton",    "copyMessageButton", "goodResponseButton",
    "badResponseButton", "editMessageButton",  "toolRowButton",   "copyMessageButton",
    "goodResponseButton", "badResponseButton", "regenerateButton",  "continueButton"};

} // namespace

class TestKeyboardInViewEndToEnd : public QObject {
    Q_OBJECT
    AppSession m_session;

    bool focusOn(const QString& name) {
        return QTest::qWaitFor([&] { return m_session.focused() == name; }, test::patience(10000));
    }
    // The last lines the app printed, for a failure message.
    QString recent() {
        QStringList all = m_session.output().split(QLatin1Char('\n'));
        all.removeIf([](const QString& line) {
            return !line.startsWith(QLatin1String("[StateTrace] focus")) &&
                   !line.startsWith(QLatin1String("[StateTrace] section")) &&
                   !line.startsWith(QLatin1String("[StateTrace] handled"));
        });
        return all.mid(qMax(0, int(all.size()) - 12)).join(QLatin1Char('\n'));
    }
    // Tab, or Shift+Tab, once handled; the control it reached.
    QString step(bool forward) {
        if (forward) {
            return m_session.tab() ? m_session.focused() : QString();
        }
        const QString handled = QStringLiteral("[StateTrace] handled Tab");
        const qsizetype acks = m_session.output().count(handled);
        m_session.key(QStringLiteral("shift+Tab"));
        return QTest::qWaitFor([&] { return m_session.output().count(handled) > acks; }, test::patience(5000))
                   ? m_session.focused()
                   : QString();
    }
    // Once the window has settled, the trace says of the focused control that it is in view.
    bool focusShown() {
        const QString name = m_session.focused();
        return !name.isEmpty() &&
               m_session.waitForLatest(QStringLiteral("[StateTrace] focusInView %1 yes").arg(name), 10000);
    }

private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        // Two questions, each answered with a tool call and prose long enough that at 980×700 the
        // first question is out of view when the conversation opens at its end.
        m_session.service().withState([](dev::DevState& s) {
            const auto text = [](const QString& value) { return QJsonObject{{"type", "text"}, {"text", value}}; };
            const auto tool = [](const QString& id) {
                return QJsonObject{{"type", "dynamic-tool"},
                                   {"toolName", "web_search"},
                                   {"toolCallId", id},
                                   {"state", "output-available"},
                                   {"input", QJsonObject{{"query", "tides"}}},
                                   {"output", QJsonObject{{"results", QJsonArray()}}}};
            };
            QString prose;
            for (int i = 1; i <= 14; ++i) {
                prose += QStringLiteral("Paragraph %1 of the answer, about the tides and the moon.\n\n").arg(i);
            }
            dev::DevConversation chat;
            chat.id = kConversation;
            chat.title = QStringLiteral("Tides twice");
            chat.createdAt = QStringLiteral("2021-01-01T08:00:00Z");
            chat.messages = {
                QJsonObject{{"id", "m-1001"}, {"role", "user"}, {"parts", QJsonArray{text("When is high tide?")}}},
                QJsonObject{{"id", "m-1002"}, {"role", "assistant"}, {"parts", QJsonArray{tool("call_1"), text(prose)}}},
                QJsonObject{{"id", "m-1003"}, {"role", "user"}, {"parts", QJsonArray{text("And low tide?")}}},
                QJsonObject{{"id", "m-1004"}, {"role", "assistant"}, {"parts", QJsonArray{tool("call_2"), text(prose)}}},
            };
            s.conversations.push_back(chat);
            // A history taller than the sidebar: its section rows are found by scrolling.
            for (int i = 1; i <= 12; ++i) {
                dev::DevConversation older;
                older.id = QStringLiteral("c0d1e2f3-20%1-4a5b-9c6d-7e8f90a1b2c3").arg(i, 2, 10, QLatin1Char('0'));
                older.title = QStringLiteral("Older chat %1").arg(i);
                older.createdAt = QStringLiteral("2020-%1-01T08:00:00Z").arg(i, 2, 10, QLatin1Char('0'));
                older.messages = {QJsonObject{{"id", QStringLiteral("m-3%1").arg(i)},
                                              {"role", "user"},
                                              {"parts", QJsonArray{text(QStringLiteral("Question %1").arg(i))}}}};
                s.conversations.push_back(older);
            }
        });
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY2(m_session.waitForLine("[StateTrace] superAdmin true"), qPrintable(recent()));
        const QString window = m_session.activateMainWindow();
        QVERIFY(!window.isEmpty());
        AppSession::run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QStringLiteral("--sync"), window,
                                                    QStringLiteral("980"), QStringLiteral("700")});
        QTRY_COMPARE_WITH_TIMEOUT(m_session.windowSize(window), QSize(980, 700), test::patience(10000));
    }

    void cleanupTestCase() { m_session.stop(); }

    void cleanup() {
        if (QTest::currentTestFailed()) {
            QStringList all = m_session.output().split(QLatin1Char('\n'));
            qWarning().noquote() << all.mid(qMax(0, int(all.size()) - 120)).join(QLatin1Char('\n'));
        }
    }

    // Return on the "Quelm" section row opens the section; the row keeps the keyboard in view
    // (the sidebar does not scroll back over it), and the trace says so only once it is.
    void sectionRowOpenedWithReturnStaysInView() {
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
        QVERIFY2(m_session.tabTo(QStringLiteral("sectionRow_quelmSettings")), qPrintable(recent()));
        QVERIFY2(focusShown(), qPrintable(recent()));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] section quelmSettings")), qPrintable(recent()));
        QVERIFY(m_session.screenshot("inview-section-opened.png"));
        QVERIFY2(focusShown(), qPrintable(recent()));
        // Back to the chat for the next test.
        m_session.key(QStringLiteral("ctrl+1"));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] section chat")), qPrintable(recent()));
    }

    // Through the transcript with Tab from the composer around the window, and back with
    // Shift+Tab: its controls come in reading order, each scrolled into view.
    void tabGoesThroughTheTranscriptInReadingOrder() {
        m_session.key(QStringLiteral("ctrl+f"));
        QVERIFY2(focusOn(QStringLiteral("historySearch")), qPrintable(recent()));
        m_session.type(QStringLiteral("Tides twice"));
        m_session.key(QStringLiteral("Down"));
        QVERIFY2(focusOn(QStringLiteral("historyList")), qPrintable(recent()));
        m_session.key(QStringLiteral("Return"));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] conversationID ") + kConversation),
                 qPrintable(recent()));
        m_session.key(QStringLiteral("ctrl+l"));
        QVERIFY2(focusOn(QStringLiteral("composerInput")), qPrintable(recent()));
        QVERIFY(m_session.screenshot("inview-transcript-opened.png"));

        for (const bool forward : {true, false}) {
            QStringList reached;
            QString name;
            for (int i = 0; i < 80 && name != QLatin1String("composerInput"); ++i) {
                name = step(forward);
                QVERIFY2(!name.isEmpty() && name != QLatin1String("none"), qPrintable(recent()));
                if (kReadingOrder.contains(name)) {
                    reached.append(name);
                    QVERIFY2(focusShown(), qPrintable(name + " out of view\n" + recent()));
                }
            }
            QCOMPARE(name, QStringLiteral("composerInput"));
            QStringList expected = kReadingOrder;
            if (!forward) {
                std::reverse(expected.begin(), expected.end());
            }
            QVERIFY2(reached == expected, qPrintable(reached.join(QLatin1Char(' '))));
            QVERIFY(m_session.screenshot(forward ? "inview-transcript-tab.png" : "inview-transcript-backtab.png"));
        }
    }
};

QTEST_MAIN(TestKeyboardInViewEndToEnd)
#include "tst_keyboardinview_e2e.moc"
