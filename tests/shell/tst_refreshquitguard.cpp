// Ending the program while a token refresh is on its way: the end waits until the rotated token is
// stored, so the next start finds a token the service still takes.

#include "devservice/DevService.h"
#include "service/HTTP.h"
#include "service/auth/AuthClient.h"
#include "support/MemoryTokenStore.h"
#include "shell/RefreshQuitGuard.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <csignal>

using namespace quelm;

class TestRefreshQuitGuard : public QObject {
    Q_OBJECT
    dev::DevService m_service;

private slots:
    void initTestCase() {
        QVERIFY(m_service.start() > 0);
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(m_service.baseUrl()));
    }

    void cleanupTestCase() {
        HTTP::manager().clearConnectionCache();
        m_service.stop();
    }

    void endWaitsForTheRotatedToken_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("quit") << false;
        QTest::newRow("SIGTERM") << true;
    }
    void endWaitsForTheRotatedToken() {
        QFETCH(bool, bySignal);
        m_service.clearScripts();
        m_service.clearLog();
        auto store = std::make_shared<test::MemoryTokenStore>();
        const QString account = AuthClient::refreshTokenAccount();
        store->setValue(account, QString::fromStdString(m_service.issueTokens().second));
        // The service has rotated the token; its answer is still on the way.
        dev::ScriptedResponse answer;
        answer.body = R"({"access_token":"at_next","token_type":"Bearer","expires_in":3600,)"
                      R"("refresh_token":"rt_next"})";
        auto gate = std::make_shared<dev::Gate>();
        answer.gate = gate;
        answer.times = 1;
        m_service.script("POST", "/auth/oauth2/token", answer);

        AuthClient auth(store);
        int quits = 0;
        int ends = 0;
        std::optional<QString> storedAtEnd;
        RefreshQuitGuard guard(
            auth, nullptr,
            [&] {
                ++quits;
                storedAtEnd = store->value(account);
            },
            [&](int signal) {
                QCOMPARE(signal, SIGTERM);
                ++ends;
                storedAtEnd = store->value(account);
            });
        auto refresh = auth.refresh();
        QTRY_COMPARE(m_service.requests("POST", "/auth/oauth2/token").size(), size_t(1));

        if (bySignal) {
            QCOMPARE(::raise(SIGTERM), 0);
        } else {
            QEvent quit(QEvent::Quit);
            QVERIFY(QCoreApplication::sendEvent(QCoreApplication::instance(), &quit));
        }
        QTRY_VERIFY(guard.isHolding());
        QCOMPARE(quits + ends, 0);

        gate->open();
        QTRY_COMPARE(quits + ends, 1);
        QCOMPARE(bySignal ? ends : quits, 1);
        QCOMPARE(storedAtEnd, std::optional<QString>("rt_next"));
        QVERIFY(!guard.isHolding());
        test::runTask(std::move(refresh));
    }

    // With no refresh on its way a signal ends the program just the same, but from the event
    // loop, where the end can first write what is still pending.
    void signalWithoutARefreshEndsFromTheEventLoop() {
        AuthClient auth(std::make_shared<test::MemoryTokenStore>());
        QList<int> ends;
        RefreshQuitGuard guard(
            auth, nullptr, [] {}, [&](int signal) { ends.append(signal); });
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(ends.isEmpty());
        QTRY_COMPARE(ends, QList<int>{SIGTERM});
        QCOMPARE(::raise(SIGHUP), 0);
        QTRY_COMPARE(ends, (QList<int>{SIGTERM, SIGHUP}));
    }
};

QTEST_GUILESS_MAIN(TestRefreshQuitGuard)
#include "tst_refreshquitguard.moc"
