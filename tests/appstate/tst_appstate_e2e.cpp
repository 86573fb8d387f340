// The whole road: browser sign-in, a message, the streamed answer, then a restart over
// the same keychain and data folder brings the conversation back.

#include "support/AppStateHarness.h"

#include "support/TestBrowser.h"

using namespace quelm;
using namespace quelm::test;

class TestAppStateEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        devService();
        resetService();
    }

    void signInSendRestart() {
        Session session;
        TestBrowser browser;
        QStringList before;
        std::optional<QString> conversationID;
        {
            auto state = session.makeState();
            runTask(state->session()->bootstrap(CancelToken()));
            QCOMPARE(state->session()->authStatus().kind, AuthStatus::Kind::LoggedOut);
            runTask(state->session()->signIn());
            QCOMPARE(state->session()->authStatus().kind, AuthStatus::Kind::LoggedIn);
            QCOMPARE(browser.openedUrls().size(), 1);

            state->setInputDraft(QStringLiteral("Write me a haiku about tests"));
            runTask(state->send());
            QVERIFY(!state->lastError());
            QCOMPARE(state->messages().size(), 2);
            QVERIFY(!state->messages()[1].parts.isEmpty());
            QVERIFY(state->conversationID());
            before = transcript(*state);
            conversationID = state->conversationID();
            QTRY_VERIFY(state->conversations() &&
                        std::any_of(state->conversations()->begin(), state->conversations()->end(),
                                    [&](const ConversationSummary& c) { return c.id == *conversationID; }));
        }

        // The cache is written off the GUI thread; the next start reads what is on disk.
        session.waitForCacheWrites();
        auto restarted = session.makeState();
        runTask(restarted->session()->bootstrap(CancelToken()));
        QCOMPARE(restarted->session()->authStatus().kind, AuthStatus::Kind::LoggedIn);
        // The copy on disk is shown when it has been read, which the sign-in does not wait for.
        QTRY_COMPARE(restarted->conversationID(), conversationID);
        QCOMPARE(transcript(*restarted), before);
        QVERIFY(browser.openedUrls().size() == 1); // no second browser sign-in

        // The service has it too.
        restarted->newConversation();
        runTask(restarted->openConversation(*conversationID));
        QCOMPARE(transcript(*restarted).size(), before.size());
    }
};

QTEST_MAIN(TestAppStateEndToEnd)
#include "tst_appstate_e2e.moc"
