// The keychain on a desktop without a Secret Service: every operation reports the
// failure, nothing crashes, and sign-in still completes for the running session.
#include "service/auth/AuthClient.h"
#include "service/HTTP.h"
#include "service/auth/Keychain.h"
#include "service/auth/KeychainError.h"

#include "devservice/DevService.h"
#include "support/TestBrowser.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>

using namespace quelm;

class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void everyOperationReportsTheMissingService_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("read") << "read";
        QTest::newRow("save") << "save";
        QTest::newRow("remove") << "remove";
    }
    // Each row calls one operation, which must end in a KeychainError with a nonzero status. The
    // description must embed that same status, and a normal return fails the row.
    void everyOperationReportsTheMissingService() {
        QFETCH(QString, operation);
        Keychain keychain;
        try {
            if (operation == "read") {
                // The catch below relies on runTask passing the task's KeychainError out to this
                // frame.
                test::runTask(keychain.read("refresh_token"));
            } else if (operation == "save") {
                test::runTask(keychain.save("refresh_token", "rt"));
            } else {
                test::runTask(keychain.remove("refresh_token"));
            }
            QFAIL("the keychain should have failed");
        } catch (const KeychainError& error) {
            QVERIFY(error.status() != 0);
            QCOMPARE(error.description(),
                     QStringLiteral("The system keychain could not be used (error %1).").arg(error.status()));
        }
    }

    // Runs a full sign-in against a local DevService set to approve automatically, driven by a
    // TestBrowser. Login must still return tokens, and takeKeychainWarning must give the
    // unsaved-sign-in message.
    void signInSucceedsWithAWarning() {
        dev::DevService service;
        QVERIFY(service.start() > 0);
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        service.withState([](dev::DevState& s) { s.extras["auth"] = QJsonObject{{"autoApprove", true}}; });
        test::TestBrowser browser;

        AuthClient client;
        const Tokens tokens = test::runTask(client.login());
        QCOMPARE(client.takeKeychainWarning(),
                 std::optional<QString>("Your sign-in could not be saved to the system keychain; "
                                        "you will need to sign in again next time."));
        // The session goes on with the token held in memory.
        const Tokens renewed = test::runTask(client.refresh());
        // A new access token shows that refresh worked using the refresh token held in memory,
        // since the keychain holds none.
        QVERIFY(renewed.accessToken != tokens.accessToken);
        // Drops pooled connections to the DevService while it is still alive. The service was
        // declared first, so it is destroyed last.
        HTTP::manager().clearConnectionCache();
    }
};

// This main is written out by hand so that the environment is changed before QApplication is
// constructed and the test runs.
int main(int argc, char** argv) {
    // No session bus at all, and no desktop hint that would pick another backend.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quelm-test-bus");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("KDE_FULL_SESSION");
    QApplication app(argc, argv);
    TestKeychain test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keychain.moc"
