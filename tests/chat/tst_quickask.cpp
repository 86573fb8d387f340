// The quick-ask panel: where it sits and how wide it is, its own draft beside the main
// composer's, sending into the open conversation (and not while signed out), its own Escape
// and Ctrl+N, and its transcript's room and scrolling.

#include "support/AppStateHarness.h"
#include "chat/AssistantPartsView.h"
#include "chat/JumpToLatestButton.h"
#include "chat/MessageList.h"
#include "chat/QuickAskView.h"
#include "service/SettingsFile.h"
#include "shell/ScreenRegistry.h"
#include "shell/panels/QuickAskController.h"
#include "support/TestChatServices.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/Motion.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"
#include "support/ScreenTestSetup.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace quelm;
using namespace quelm::test;

namespace {

const QString kShortConversation = QStringLiteral("c0d1e2f3-0001-4a5b-9c6d-7e8f90a1b2c3");

// A stored conversation of `count` one-line messages.
void addConversation(const QString& id, int count) {
    devService().withState([&](dev::DevState& s) {
        dev::DevConversation c;
        c.id = id;
        c.title = QStringLiteral("Long");
        c.createdAt = QStringLiteral("2025-03-01T10:00:00Z");
        for (int i = 0; i < count; ++i) {
            c.messages.append(QJsonObject{
                {"id", QStringLiteral("m%1").arg(i)},
                {"role", i % 2 ? "assistant" : "user"},
                {"parts",
                 QJsonArray{QJsonObject{{"type", "text"}, {"text", QStringLiteral("Line %1").arg(i)}}}}});
        }
        s.conversations.push_back(c);
    });
}

struct Fixture {
    Session session;
    std::unique_ptr<AppState> state = session.makeState();
    TestChatServices chat;
    ScreenRegistry screens;
    QuickAskController controller{screens};
    bool opened = false;

    Fixture() {
        bootstrapSignedIn(session, *state);
        screens.setQuickAsk([this](AppState& s, std::function<void()> onDismiss, std::function<void()> onOpen,
                                   QWidget* parent) {
            auto* view = new QuickAskView(s, *s.session(), chat.services, parent);
            QObject::connect(view, &QuickAskView::dismissRequested, view, std::move(onDismiss));
            QObject::connect(view, &QuickAskView::openInMainWindowRequested, view, std::move(onOpen));
            return view;
        });
        controller.setState(state.get());
        QObject::connect(&controller, &QuickAskController::openInMainWindowRequested,
                         [this] { opened = true; });
    }
    QuickAskView* view() const { return qobject_cast<QuickAskView*>(controller.panel()->content()); }
    // Where the panel belongs for a height: bottom centre, 80 above the screen's bottom.
    QRect expected(int width, int height) const {
        const QRect area = SpotlightPanel::screenAreaUnderMouse();
        return {area.x() + (area.width() - width) / 2, area.y() + area.height() - 80 - height, width, height};
    }
};

} // namespace

class TestQuickAsk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() {
        resetService();
        SettingsFile::open().remove(QStringLiteral("spotlight.width"));
    }

    void width_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("width");
        QTest::newRow("none") << QVariant() << 560;
        QTest::newRow("stored") << QVariant(700.0) << 700;
        QTest::newRow("below the minimum") << QVariant(300.0) << 420;
        QTest::newRow("not a number") << QVariant(QStringLiteral("wide")) << 560;
    }
    void width() {
        QFETCH(QVariant, stored);
        QFETCH(int, width);
        if (stored.isValid()) {
            SettingsFile::open().setValue(QStringLiteral("spotlight.width"), stored);
        }
        Fixture f;
        f.controller.show();
        SpotlightPanel* panel = f.controller.panel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->geometry(), f.expected(width, panel->height()));
        QCOMPARE(panel->height(), qMax(64, f.view()->sizeHint().height()));
        // Fitting never stores a width.
        QCOMPARE(SettingsFile::open().value(QStringLiteral("spotlight.width")), stored);
    }

    // A width the user gives the panel is kept for the next showing.
    void userWidthPersists() {
        Fixture f;
        f.controller.show();
        f.controller.panel()->resize(640, f.controller.panel()->height());
        QCOMPARE(SettingsFile::open().value(QStringLiteral("spotlight.width")).toDouble(), 640.0);
        f.controller.hide();
        QVERIFY(!f.controller.panel()->isVisible());
        f.controller.show();
        QTRY_COMPARE(f.controller.panel()->width(), 640);
    }

    // The frameless panel is resized by dragging an edge: the width is stored and the panel
    // stays at the bottom centre with it.
    void edgeDragStoresTheWidth() {
        Fixture f;
        f.controller.show();
        SpotlightPanel* panel = f.controller.panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const QPoint edge(panel->width() - 2, panel->height() / 2);
        QWindow* window = panel->windowHandle();
        const QPoint pointer = window->mapToGlobal(edge + QPoint(80, 0));
        QTest::mousePress(window, Qt::LeftButton, {}, edge);
        QTest::mouseMove(window, edge + QPoint(80, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(pointer));
        QCOMPARE(SettingsFile::open().value(QStringLiteral("spotlight.width")).toDouble(), 640.0);
        QTRY_COMPARE(panel->geometry(), f.expected(640, panel->height()));
    }

    // The panel sends what it holds into the open conversation; the main composer's draft,
    // typed meanwhile, stays. The panel reopens at the height of what it now shows.
    void draftsStayApart() {
        Fixture f;
        f.controller.show();
        const int composerOnly = f.controller.panel()->height();
        QTest::keyClicks(f.view()->field(), QStringLiteral("Quick question"));
        f.state->setInputDraft(QStringLiteral("main draft"));
        scriptAnswer({textDelta("Short answer"), finishFrame()});
        QTest::keyClick(f.view()->field(), Qt::Key_Return);
        QTRY_COMPARE(transcript(*f.state), QStringList({"user: Quick question", "assistant: Short answer"}));
        QCOMPARE(f.state->inputDraft(), QStringLiteral("main draft"));
        QCOMPARE(f.view()->draft(), QString());
        QTRY_VERIFY(!f.state->isStreaming());

        f.controller.hide();
        f.controller.show();
        QTRY_VERIFY(f.controller.panel()->height() > composerOnly);
        QCOMPARE(f.controller.panel()->geometry(), f.expected(560, f.controller.panel()->height()));
    }

    // Escape hides the panel; Open moves on to the main window first.
    void escapeAndOpen() {
        Fixture f;
        f.controller.show();
        QTest::keyClick(f.view()->field(), Qt::Key_Escape);
        QVERIFY(!f.controller.panel()->isVisible());
        f.controller.toggle();
        QVERIFY(f.controller.panel()->isVisible());
        QVERIFY(f.view()->openButton()->isHidden()); // nothing to open yet
        f.controller.toggle();
        QVERIFY(!f.controller.panel()->isVisible());

        runTask(f.state->openConversation(QStringLiteral("c0d1e2f3-0001-4a5b-9c6d-7e8f90a1b2c3")));
        f.controller.show();
        QTRY_VERIFY(!f.view()->openButton()->isHidden());
        QTest::mouseClick(f.view()->openButton(), Qt::LeftButton);
        QVERIFY(f.opened);
        QVERIFY(!f.controller.panel()->isVisible());
    }

    // Blank drafts send nothing; a long conversation builds only the rows in view.
    void blankAndLong() {
        Fixture f;
        addConversation(QStringLiteral("long"), 200);
        runTask(f.state->openConversation(QStringLiteral("long")));
        QCOMPARE(f.state->messages().size(), 200);
        f.controller.show();
        MessageList* list = f.view()->transcript();
        QCOMPARE(list->rowCount(), 200);
        QTRY_VERIFY(list->builtRowCount() > 0);
        QVERIFY(list->builtRowCount() < 100);

        QTest::keyClicks(f.view()->field(), QStringLiteral("   "));
        QVERIFY(f.view()->sendButton()->isHidden());
        QTest::keyClick(f.view()->field(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(f.state->messages().size(), 200);
    }

    // On appear the field takes the main composer's text, unless it still holds unsent text of
    // its own; sending the text it took empties the main composer, which no longer holds a draft.
    void draftOnAppear_data() {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty field") << ""
                                     << "From the composer";
        QTest::newRow("blank field") << "  "
                                     << "From the composer";
        QTest::newRow("unsent text of its own") << "Mine"
                                                << "Mine";
    }
    void draftOnAppear() {
        QFETCH(QString, own);
        QFETCH(QString, shown);
        const QString main = QStringLiteral("From the composer");
        Fixture f;
        f.controller.show();
        QCOMPARE(f.view()->draft(), QString());
        QTest::keyClicks(f.view()->field(), own);
        f.controller.hide();
        QTRY_VERIFY(!f.controller.panel()->isVisible());
        f.state->setInputDraft(main);
        f.controller.show();
        QCOMPARE(f.view()->draft(), shown);

        scriptAnswer({textDelta("Noted"), finishFrame()});
        QTest::keyClick(f.view()->field(), Qt::Key_Return);
        QTRY_COMPARE(transcript(*f.state), QStringList({"user: " + shown, "assistant: Noted"}));
        QCOMPARE(f.state->inputDraft(), shown == main ? QString() : main);
        QTRY_VERIFY(!f.state->isStreaming());
    }

    // Signed out, the panel says that sign-in is needed and keeps the question; signed in again,
    // Return sends it.
    void signedOutKeepsTheQuestion() {
        Fixture f;
        runTask(f.state->session()->signOut());
        QCOMPARE(f.state->session()->authStatus().kind, AuthStatus::Kind::LoggedOut);
        devService().clearLog();
        f.controller.show();
        QVERIFY(f.view()->signInNote()->isVisible());
        QCOMPARE(f.view()->signInNote()->text(), QStringLiteral("Sign in to quelm to send your question."));
        QTest::keyClicks(f.view()->field(), QStringLiteral("Asked while signed out"));
        QVERIFY(f.view()->sendButton()->isHidden());
        QTest::keyClick(f.view()->field(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(f.view()->draft(), QStringLiteral("Asked while signed out"));
        QVERIFY(f.state->messages().isEmpty());
        QCOMPARE(devService().requests("POST", "/v1/chat").size(), 0u);

        bootstrapSignedIn(f.session, *f.state);
        QVERIFY(!f.view()->signInNote()->isVisible());
        QVERIFY(!f.view()->sendButton()->isHidden());
        scriptAnswer({textDelta("Here now"), finishFrame()});
        QTest::keyClick(f.view()->field(), Qt::Key_Return);
        QTRY_COMPARE(transcript(*f.state),
                     QStringList({"user: Asked while signed out", "assistant: Here now"}));
        QTRY_VERIFY(!f.state->isStreaming());
    }

    // Ctrl+N in the panel is the panel's New chat, field included, also when the application's
    // menu holds a command on the same keys.
    void newChatWinsOverTheMenusShortcut() {
        Fixture f;
        runTask(f.state->openConversation(kShortConversation));
        QVERIFY(!f.state->messages().isEmpty());
        QWidget menuHost;
        QAction menuNewChat(QStringLiteral("New Chat"));
        menuNewChat.setShortcut(QKeySequence::New);
        menuNewChat.setShortcutContext(Qt::ApplicationShortcut);
        int menuTriggered = 0;
        QObject::connect(&menuNewChat, &QAction::triggered, [&] {
            ++menuTriggered;
            f.state->newConversation();
        });
        menuHost.addAction(&menuNewChat);
        menuHost.show();
        f.controller.show();
        QApplication::setActiveWindow(f.controller.panel());
        QTRY_VERIFY(f.controller.panel()->isActiveWindow());
        QTest::keyClicks(f.view()->field(), QStringLiteral("half a thought"));
        QTest::keyClick(f.view()->field(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(f.state->messages().isEmpty());
        QCOMPARE(f.view()->draft(), QString());
        QCOMPARE(menuTriggered, 0);
    }

    // The transcript's own room: 18 at the sides, 14 above the first row and below the last,
    // 16 between rows, and as tall as its rows.
    void transcriptRoom() {
        Fixture f;
        runTask(f.state->openConversation(kShortConversation));
        const int count = int(f.state->messages().size());
        QVERIFY(count >= 2);
        f.controller.show();
        MessageList* list = f.view()->transcript();
        QTRY_VERIFY(list->rowWidget(count - 1) && list->rowWidget(count - 1)->isVisible());
        QTRY_COMPARE(list->height(), list->rowWidget(count - 1)->geometry().bottom() + 1 + 14);
        QCOMPARE(list->rowWidget(0)->geometry().topLeft(), QPoint(18, 14));
        QCOMPARE(list->rowWidget(0)->width(), list->viewport()->width() - 36);
        for (int i = 1; i < count; ++i) {
            QCOMPARE(list->rowWidget(i)->y(), list->rowWidget(i - 1)->geometry().bottom() + 1 + 16);
        }
    }

    // A row follows its message: an edited question shows its new text in the panel, and the
    // new version's answer replaces the old one.
    void rowsFollowTheirMessages() {
        Fixture f;
        runTask(f.state->openConversation(kShortConversation));
        f.controller.show();
        MessageList* list = f.view()->transcript();
        const QList<ChatMessage>& messages = f.state->messages();
        int question = 0;
        while (question < messages.size() && !messages.at(question).isUser()) {
            ++question;
        }
        QVERIFY(question < messages.size());
        QTRY_VERIFY(qobject_cast<QLabel*>(list->rowWidget(question)));
        QCOMPARE(qobject_cast<QLabel*>(list->rowWidget(question))->text(), messages.at(question).text());

        scriptAnswer({textDelta("A new answer"), finishFrame()});
        runTask(f.state->answerStream()->editMessage(messages.at(question).id,
                                                     QStringLiteral("The question, edited")));
        QCOMPARE(messages.size(), question + 2);
        QTRY_COMPARE(qobject_cast<QLabel*>(list->rowWidget(question))->text(), QStringLiteral("The question, edited"));
        QTRY_VERIFY(qobject_cast<AssistantPartsView*>(list->rowWidget(question + 1)));
        QTRY_COMPARE(list->rowCount(), question + 2);
    }

    // A conversation taller than the panel opens at its top; a new last message brings the end
    // into view, and the answer streaming into it does not pull the view along.
    void longConversationOpensAtItsTop() {
        Fixture f;
        addConversation(QStringLiteral("long"), 200);
        runTask(f.state->openConversation(QStringLiteral("long")));
        f.controller.show();
        MessageList* list = f.view()->transcript();
        QTRY_VERIFY(list->rowWidget(0) && list->rowWidget(0)->isVisible());
        QCOMPARE(list->verticalScrollBar()->value(), 0);
        QCOMPARE(list->rowWidget(0)->y(), 14);
        QVERIFY(list->bottomScrollValue() > 0);
        QVERIFY(!list->jumpButton()->isShown());

        QString lines;
        for (int i = 0; i < 60; ++i) {
            lines += QStringLiteral("Line %1 of a long answer\n\n").arg(i);
        }
        scriptAnswer({textDelta(lines)}, true);
        QTest::keyClicks(f.view()->field(), QStringLiteral("And then?"));
        QTest::keyClick(f.view()->field(), Qt::Key_Return);
        QTRY_VERIFY(f.state->messages().size() == 202 && !f.state->messages().last().text().isEmpty());
        QTRY_VERIFY(list->rowHeight(201) > 400);
        QVERIFY(list->verticalScrollBar()->value() > 0);
        QVERIFY(list->verticalScrollBar()->value() < list->bottomScrollValue());
        QVERIFY(!list->jumpButton()->isShown());
        f.state->streamTask()->cancel();
        QTRY_VERIFY(!f.state->isStreaming());
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestQuickAsk)
#include "tst_quickask.moc"
