// Runs inside a private D-Bus session with its own Secret Service (see tests.cmake).
#include "service/auth/AuthClient.h"
#include "service/auth/Keychain.h"
#include "service/auth/KeychainError.h"

#include "devservice/DevService.h"
#include "support/TestBrowser.h"
#include "support/TestKeyring.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

using namespace quelm;

namespace {

const QString kAccount = QStringLiteral("refresh_token");
// Where the app records the accounts it has stored a secret under.
const QString kStoredAccounts = QStringLiteral("quelm.keychain.storedAccounts");
// Where earlier builds recorded them, taking a locked keyring for an empty one.
const QString kEarlierStoredAccounts = QStringLiteral("quelm.keychain.accounts");

QSettings settings() {
    return QSettings(QStringLiteral("quelm"), QStringLiteral("quelm"));
}

// The items of the Secret Service under our service name and this account.
int itemCount(const QString& account) {
    QProcess search;
    search.start(QStringLiteral("secret-tool"),
                 {"search", "--all", "server", Keychain::serviceName(), "user", account});
    if (!search.waitForFinished(10000)) {
        return -1;
    }
    int count = 0;
    for (const QByteArray& line :
         (search.readAllStandardOutput() + search.readAllStandardError()).split('\n')) {
        if (line.startsWith('[')) {
            ++count;
        }
    }
    return count;
}

// Writes raw bytes the way another program might.
QCoro::Task<void> writeBytes(QString account, QByteArray bytes) {
    QKeychain::WritePasswordJob job(Keychain::serviceName());
    job.setAutoDelete(false);
    job.setKey(account);
    job.setBinaryData(bytes);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError) {
        throw KeychainError(job.error(), job.errorString());
    }
}

} // namespace

class TestKeychainReal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("QUELM_SECRET_SESSION_DIR"), "run through ctest");
    }

    void saveReadDelete() {
        Keychain keychain;
        QCOMPARE(test::runTask(keychain.read(kAccount)), std::nullopt);

        test::runTask(keychain.save(kAccount, "first"));
        test::runTask(keychain.save(kAccount, QStringLiteral("second ✓ tökén")));
        QCOMPARE(itemCount(kAccount), 1);
        QCOMPARE(test::runTask(keychain.read(kAccount)),
                 std::optional<QString>(QStringLiteral("second ✓ tökén")));

        test::runTask(keychain.remove(kAccount));
        QCOMPARE(itemCount(kAccount), 0);
        QCOMPARE(test::runTask(keychain.read(kAccount)), std::nullopt);
        // Removing what is not there is fine.
        test::runTask(keychain.remove(kAccount));
    }

    void bytesThatAreNotTextReadAsNothing() {
        test::runTask(writeBytes("binary", QByteArray("\xff\xfe\x00\x80", 4)));
        Keychain keychain;
        QCOMPARE(test::runTask(keychain.read("binary")), std::nullopt);
        test::runTask(keychain.remove("binary"));
    }

    // Someone not signed in starts without asking the Secret Service when this installation
    // has recorded what it stored; with no record (an installation from before the record, or
    // one whose record an earlier build may have got wrong) the keychain is asked as ever, and
    // the answer is recorded for the next start.
    void readFollowsTheRecordOfStoredAccounts_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("record");
        QTest::addColumn<bool>("asked");
        QTest::newRow("no record") << kStoredAccounts << QVariant() << true;
        QTest::newRow("recorded as stored")
            << kStoredAccounts << QVariant(QStringList{"other", "placed"}) << true;
        QTest::newRow("nothing stored") << kStoredAccounts << QVariant(QStringList{}) << false;
        QTest::newRow("only another account stored")
            << kStoredAccounts << QVariant(QStringList{"other"}) << false;
        QTest::newRow("nothing stored, says an earlier build")
            << kEarlierStoredAccounts << QVariant(QStringList{}) << true;
    }
    void readFollowsTheRecordOfStoredAccounts() {
        QFETCH(QString, key);
        QFETCH(QVariant, record);
        QFETCH(bool, asked);
        // Put there behind the app's back, so the answer tells whether the keychain was asked.
        test::runTask(writeBytes("placed", "rt_placed"));
        settings().remove(kStoredAccounts);
        settings().remove(kEarlierStoredAccounts);
        if (record.isValid()) {
            settings().setValue(key, record);
        }
        Keychain keychain;
        QCOMPARE(test::runTask(keychain.read("placed")),
                 asked ? std::optional<QString>(QStringLiteral("rt_placed")) : std::nullopt);
        QCOMPARE(settings().value(kStoredAccounts).toStringList().contains("placed"), asked);
        QVERIFY(!settings().contains(kEarlierStoredAccounts));
        test::runTask(keychain.remove("placed"));
    }

    // A locked keyring whose owner did not unlock it (the prompt dismissed) is not an empty one:
    // the read fails, nothing is recorded, and once unlocked the token reads as before. Were it
    // recorded as gone, every later start would skip the keychain and show the sign-in screen.
    void lockedKeyringIsNotAnEmptyOne_data() {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("recorded as stored") << true;
        QTest::newRow("no record") << false;
    }
    void lockedKeyringIsNotAnEmptyOne() {
        QFETCH(bool, recorded);
        Keychain keychain;
        test::runTask(keychain.save(kAccount, "rt"));
        if (!recorded) {
            settings().remove(kStoredAccounts);
        }
        const QVariant record = settings().value(kStoredAccounts);
        QVERIFY(test::TestKeyring::lock());
        const auto unlock = qScopeGuard([] { test::TestKeyring::unlock(); });

        QVERIFY_THROWS_EXCEPTION(KeychainError, test::runTask(keychain.read(kAccount)));
        QVERIFY(!keychain.knownEmpty(kAccount));
        QCOMPARE(settings().value(kStoredAccounts), record);

        QVERIFY(test::TestKeyring::unlock());
        QCOMPARE(test::runTask(keychain.read(kAccount)), std::optional<QString>("rt"));
        test::runTask(keychain.remove(kAccount));
    }

    void saveAndRemoveKeepTheRecord() {
        settings().remove(kStoredAccounts);
        Keychain keychain;
        test::runTask(keychain.save(kAccount, "rt"));
        QCOMPARE(settings().value(kStoredAccounts).toStringList(), QStringList{kAccount});
        test::runTask(keychain.remove(kAccount));
        QVERIFY(settings().contains(kStoredAccounts));
        QCOMPARE(settings().value(kStoredAccounts).toStringList(), QStringList());
        // Gone from the record and from the keychain: found by neither way.
        settings().remove(kStoredAccounts);
        QCOMPARE(test::runTask(keychain.read(kAccount)), std::nullopt);
        // A token that vanished from the keychain is recorded as not stored.
        QVERIFY(settings().contains(kStoredAccounts));
        QVERIFY(!settings().value(kStoredAccounts).toStringList().contains(kAccount));
    }

    // A service other than the default one keeps its token under an account naming its origin:
    // the default service's item, a real installation's sign-in, is neither replaced nor deleted.
    void signInKeepsTheRefreshTokenInTheKeychain() {
        dev::DevService service;
        QVERIFY(service.start() > 0);
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        service.withState([](dev::DevState& s) { s.extras["auth"] = QJsonObject{{"autoApprove", true}}; });
        test::TestBrowser browser;
        test::runTask(Keychain().save(kAccount, "the real sign-in"));
        const QString account = AuthClient::refreshTokenAccount();
        QCOMPARE(account, "refresh_token@" + QString::fromStdString(service.baseUrl()));

        AuthClient client; // the system keychain
        const Tokens tokens = test::runTask(client.login());
        QVERIFY(!client.takeKeychainWarning());
        QCOMPARE(test::runTask(Keychain().read(account)), std::optional<QString>(tokens.refreshToken));

        const Tokens renewed = test::runTask(client.refresh());
        QCOMPARE(test::runTask(client.tokenStore().read(account)),
                 std::optional<QString>(renewed.refreshToken));
        QCOMPARE(itemCount(account), 1);
        test::runTask(client.tokenStore().remove(account));
        QCOMPARE(itemCount(account), 0);
        QCOMPARE(test::runTask(Keychain().read(kAccount)), std::optional<QString>("the real sign-in"));
        test::runTask(Keychain().remove(kAccount));
    }
};

QTEST_MAIN(TestKeychainReal)
#include "tst_keychain_real.moc"
