/*
 * Runs AuthClient against a development service that is started once for the whole run and whose
 * base URL reaches the client through QUELM_API_BASE_URL. Each test gets a fresh in-memory token
 * store, client and test browser, and the service's state, scripts and request log are cleared
 * first. StdoutCapture redirects file descriptor 1 so a test can compare the client's
 * "[AuthClient]" lines exactly and scan everything printed for any token, code or verifier the
 * service saw. The tests cover account naming, the browser sign-in through a loopback redirect
 * listener, the shape of the PKCE requests, shared and rotating refreshes, how each kind of
 * refusal is reported and stored, and how the revoke form is encoded.
 */
#include "service/auth/AuthClient.h"
#include "service/APIBaseURL.h"
#include "service/auth/AuthError.h"
#include "core/errors/DecodingError.h"
#include "service/HTTP.h"
#include "service/auth/KeychainError.h"
#include "support/MemoryTokenStore.h"
#include "service/auth/PKCE.h"
#include "core/errors/URLError.h"

#include "devservice/DevService.h"
#include "support/TestBrowser.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>

#include <cstdio>
#include <unistd.h>

using namespace quelm;
using namespace std::chrono_literals;

namespace {

// Everything the process writes on standard output while it exists.
class StdoutCapture {
public:
    // Flushes stdio before swapping descriptors, so text already buffered goes to the real output
    // and not into the capture. dup keeps the original descriptor, and dup2 points descriptor 1 at
    // the temporary file until finish puts it back.
    StdoutCapture() {
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    // Restores standard output even when a QVERIFY returns from the test early, so later tests and
    // QTest's own report are not written into a deleted file.
    ~StdoutCapture() { finish(); }

    // Idempotent: only the first call, while m_saved is still a valid descriptor, restores stdout
    // and reads the file. Later calls return the cached m_text, so a test may call authLines and
    // then finish and both see the same text.
    QString finish() {
        if (m_saved >= 0) {
            // Flushes again so anything printf'd during the capture is in the file before the
            // descriptor is switched back.
            std::fflush(stdout);
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
            m_saved = -1;
            // The writes moved the file position, so the read starts again from the beginning.
            m_file.seek(0);
            const QByteArray captured = m_file.readAll();
            // Passes everything on, so that the test's own messages are not lost.
            std::fwrite(captured.constData(), 1, size_t(captured.size()), stdout);
            std::fflush(stdout);
            // Decoded as UTF-8 because the expected lines contain "—" and "→".
            m_text = QString::fromUtf8(captured);
        }
        return m_text;
    }

    // The diagnostic lines of the sign-in client, in order.
    QStringList authLines() {
        // Keeps the order of output. For example, "PASS x\n[AuthClient] login: …\n" yields just
        // the one login line.
        QStringList lines;
        for (const QString& line : finish().split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("[AuthClient]"))) {
                lines.append(line);
            }
        }
        return lines;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QString m_text;
};

// Splits on '&' and then on the first '=' of each pair, percent-decoding both sides ('+' is not
// turned into a space). A repeated key keeps its last value, since QMap::insert replaces. A pair
// with no '=' gets its whole text as both key and value, because left(-1) and mid(0) both return
// the entire string.
QMap<QString, QString> formFields(const std::string& body) {
    QMap<QString, QString> fields;
    for (const QString& pair : QString::fromStdString(body).split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        fields.insert(QUrl::fromPercentEncoding(pair.left(eq).toUtf8()),
                      QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8()));
    }
    return fields;
}

// The store's account for the development service; read after the base URL is set.
QString account() {
    return AuthClient::refreshTokenAccount();
}
// Each expected line is empty after "stored refresh", "presenting token" and "rotated to". An
// exact comparison therefore fails if the client prints any part of a token there.
const QString kLoginLine =
    QStringLiteral("[AuthClient] login: success — stored refresh , access expires_in=3600s");
const QString kPresentingLine = QStringLiteral("[AuthClient] refresh: presenting token ");
const QString kJoiningLine = QStringLiteral("[AuthClient] refresh: joining in-flight task");
const QString kRefreshSuccessLine =
    QStringLiteral("[AuthClient] refresh: success — rotated to , access expires_in=3600s");
const QString kNoTokenLine = QStringLiteral("[AuthClient] refresh: no token in Keychain → sessionExpired");

// A keychain shared with another instance of the program, which acts right after this one's
// first read of it.
class SharedTokenStore : public test::MemoryTokenStore {
public:
    // Runs once, inside the first read, and stands for another instance acting between this
    // client's read and its request. reads counts every read, but the hook fires only when the
    // count reaches 1.
    std::function<void()> afterFirstRead;
    int reads = 0;
    QCoro::Task<std::optional<QString>> read(QString account) override {
        // Taken before the hook runs, so the first read returns the token as it was, while the
        // store afterwards holds whatever the other instance wrote.
        const std::optional<QString> value = test::MemoryTokenStore::value(account);
        if (++reads == 1 && afterFirstRead) {
            afterFirstRead();
        }
        co_return value;
    }
};

// NoCode strips the code from the callback URL. Page names the page the browser must end up with,
// where None means the callback was never answered.
enum class Rewrite { None, NoCode };
enum class Page { Success, Failure, None };

} // namespace

class TestAuthClient : public QObject {
    Q_OBJECT
private:
    // Lives for the whole run: it is started in initTestCase and stopped in cleanupTestCase. The
    // other three members are rebuilt for each test in init.
    dev::DevService m_service;
    // Shared with the client. Because the test keeps its own reference, the store outlives
    // m_client, which refreshOutlivesItsClient relies on.
    std::shared_ptr<test::MemoryTokenStore> m_store;
    std::unique_ptr<AuthClient> m_client;
    std::unique_ptr<test::TestBrowser> m_browser;

    // Stored in the service's "auth" extras. The redirect values used here are "approve", "deny",
    // "never" and "dropState", and autoApprove skips the Continue step.
    void setSignInPage(const QString& redirect, bool autoApprove) {
        m_service.withState([&](dev::DevState& s) {
            s.extras["auth"] = QJsonObject{{"redirect", redirect}, {"autoApprove", autoApprove}};
        });
    }

    // Has the service issue a token pair and stores its refresh part under the current account, so
    // the next refresh presents a token the service accepts.
    QString seedRefreshToken() {
        const QString token = QString::fromStdString(m_service.issueTokens().second);
        m_store->setValue(account(), token);
        return token;
    }

    // Counts both code exchanges and refreshes, since both POST to this route. The log is cleared
    // in init, so the count is per test.
    int tokenRequests() const { return int(m_service.requests("POST", "/auth/oauth2/token").size()); }

    // True only while the token is in the service's live set. Rotation removes the presented
    // token, which the rotation tests check.
    bool serviceAccepts(const QString& refreshToken) {
        return m_service.withState(
            [&](dev::DevState& s) { return s.refreshTokens.count(refreshToken.toStdString()) > 0; });
    }

    // Every secret the service handed out or received in this test.
    QStringList secretsSeen() {
        // Collects tokens from the service's state, the secret fields of every token request, and
        // the value stored under the current account.
        QStringList secrets;
        m_service.withState([&](dev::DevState& s) {
            for (const auto& t : s.accessTokens) {
                secrets << QString::fromStdString(t);
            }
            for (const auto& t : s.refreshTokens) {
                secrets << QString::fromStdString(t);
            }
        });
        for (const auto& request : m_service.requests("POST", "/auth/oauth2/token")) {
            const auto fields = formFields(request.body);
            for (const char* name : {"code", "code_verifier", "refresh_token"}) {
                // Empty fields are skipped: an empty secret would match any output, and
                // verifyNoSecrets rejects empty secrets outright.
                if (!fields.value(name).isEmpty()) {
                    secrets << fields.value(name);
                }
            }
        }
        if (m_store->value(account())) {
            secrets << *m_store->value(account());
        }
        return secrets;
    }

    // Every secret is checked whole and by its first 12 characters, so a log that shows only a
    // token's start also fails. A secret shorter than 12 characters is simply checked twice. The
    // QVERIFYs return only from this helper, but the failure is still recorded for the test.
    void verifyNoSecrets(const QString& output, QStringList secrets) {
        secrets << secretsSeen();
        for (const QString& secret : secrets) {
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!output.contains(secret),
                     qPrintable("a secret reached standard output: " + secret.left(6)));
            // Not even a part of one.
            QVERIFY2(!output.contains(secret.left(12)),
                     qPrintable("a secret's start reached standard output"));
        }
    }

    // An empty result means run returned normally. That matches the empty error column of
    // login_data and the success checks in the other tests.
    static QString describe(const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& e) {
            return describeError(e);
        }
        return QString();
    }

    // A login run as a task of its own; what it ended with. Shared, so that a test that
    // fails early leaves nothing behind that the still running login writes into.
    struct Outcome {
        bool done = false;
        std::optional<Tokens> tokens;
        QString failure;
        bool cancelled = false;
    };
    // Takes the Outcome by value so the coroutine frame holds its own reference. Every
    // std::exception is recorded, with isCancellation telling a cancel apart from a failure, and
    // done is set on both paths.
    static QCoro::Task<void> runLogin(AuthClient* client, CancelToken cancel, std::shared_ptr<Outcome> out) {
        try {
            out->tokens = co_await client->login(cancel);
        } catch (const std::exception& e) {
            out->failure = describeError(e);
            out->cancelled = isCancellation(e);
        }
        out->done = true;
    }

    // Reads the callback port from the redirect_uri of the first URL the browser opened, so at
    // least one URL must have been opened. The probe has to end unconnected within 5 seconds with
    // ConnectionRefusedError; a timeout or any other error fails.
    void verifyListenerGone() {
        const QUrl redirectUri(
            QUrlQuery(m_browser->openedUrls().constFirst()).queryItemValue("redirect_uri"));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(redirectUri.port()));
        QVERIFY(QTest::qWaitFor([&] { return probe.state() == QAbstractSocket::UnconnectedState; }, 5000));
        QCOMPARE(probe.error(), QAbstractSocket::ConnectionRefusedError);
    }

private slots:
    // start() has to return a positive result. The environment variable is set before any client
    // exists, so account() resolves to the development service's account in every test.
    void initTestCase() {
        QVERIFY(m_service.start() > 0);
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(m_service.baseUrl()));
    }

    // Clears the service's state, scripts and log so that token counts and stored values start
    // from nothing. The redirect wait is 20 seconds unless a test shortens it, and the default
    // sign-in page approves only after Continue.
    void init() {
        m_service.resetState();
        m_service.clearScripts();
        m_service.clearLog();
        m_store = std::make_shared<test::MemoryTokenStore>();
        m_client = std::make_unique<AuthClient>(m_store);
        m_client->setRedirectWait(20s);
        m_browser = std::make_unique<test::TestBrowser>();
        setSignInPage("approve", false);
    }

    // Drops the browser before the client, and both before the next init builds new ones.
    void cleanup() {
        m_browser.reset();
        m_client.reset();
    }

    // Drops pooled connections to the service before it stops.
    void cleanupTestCase() {
        HTTP::manager().clearConnectionCache();
        m_service.stop();
    }

    // Only the default service's token sits in the plain account; every other base URL's token
    // sits apart, under an account naming its origin.
    void refreshTokenAccount_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("account");
        QTest::newRow("default service") << defaultAPIBaseURL().toString() << "refresh_token";
        QTest::newRow("default service, other spelling")
            << defaultAPIBaseURL().toString().toUpper() + ":443/v1/"
            << "refresh_token";
        QTest::newRow("loopback port") << "http://127.0.0.1:8123"
                                       << "refresh_token@http://127.0.0.1:8123";
        QTest::newRow("other port, same host")
            << "https://" + defaultAPIBaseURL().host() + ":8443"
            << "refresh_token@https://" + defaultAPIBaseURL().host() + ":8443";
        QTest::newRow("other host with a path") << "https://staging.example.org/api/"
                                                << "refresh_token@https://staging.example.org";
    }
    void refreshTokenAccount() {
        QFETCH(QString, base);
        QFETCH(QString, account);
        QCOMPARE(AuthClient::refreshTokenAccount(QUrl(base)), account);
    }

    // Signing in to the development service leaves a real installation's item alone.
    void signInToAnotherServiceKeepsTheDefaultItem() {
        // Puts a value in the plain account first. The login against the development service has
        // to store its token under that service's own account and leave this value untouched.
        m_store->setValue("refresh_token", "the real sign-in");
        setSignInPage("approve", true);
        const Tokens tokens = test::runTask(m_client->login());
        QCOMPARE(m_store->value("refresh_token@" + QString::fromStdString(m_service.baseUrl())),
                 std::optional<QString>(tokens.refreshToken));
        QCOMPARE(m_store->value("refresh_token"), std::optional<QString>("the real sign-in"));
    }

    void login_data() {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<bool>("autoApprove");
        QTest::addColumn<Rewrite>("rewrite");
        QTest::addColumn<QString>("error"); // empty: the sign-in succeeds
        QTest::addColumn<Page>("page");

        // Both a redirect without a code and a denial yield this same message.
        const QString noCode = "Authorization server returned no code.";
        QTest::newRow("approved with Continue")
            << "approve" << false << Rewrite::None << QString() << Page::Success;
        QTest::newRow("approved at once") << "approve" << true << Rewrite::None << QString() << Page::Success;
        QTest::newRow("missing code") << "approve" << true << Rewrite::NoCode << noCode << Page::Failure;
        QTest::newRow("denied") << "deny" << false << Rewrite::None << noCode << Page::Failure;
        // "never" means the service never redirects, so the client's redirect wait has to run out.
        QTest::newRow("no redirect") << "never" << false << Rewrite::None
                                     << "Timed out waiting for the sign-in redirect." << Page::None;
    }
    void login() {
        QFETCH(QString, redirect);
        QFETCH(bool, autoApprove);
        QFETCH(Rewrite, rewrite);
        QFETCH(QString, error);
        QFETCH(Page, page);

        setSignInPage(redirect, autoApprove);
        // Applied to the callback URL before the test browser follows it. NoCode removes only the
        // code and leaves the rest of the query as the service sent it.
        m_browser->setCallbackRewrite([rewrite](const QUrl& url) {
            QUrlQuery query(url);
            if (rewrite == Rewrite::NoCode) {
                query.removeAllQueryItems("code");
            }
            QUrl out = url;
            out.setQuery(query);
            return out;
        });
        // Shortens the 20-second wait from init so the timeout row ends after 300 ms.
        if (page == Page::None) {
            m_client->setRedirectWait(300ms);
        }

        // Started before the login, so every line the client prints is captured. authLines below
        // restores standard output.
        StdoutCapture capture;
        std::optional<Tokens> tokens;
        const QString failure = describe([&] { tokens = test::runTask(m_client->login()); });
        const QStringList lines = capture.authLines();

        QCOMPARE(failure, error);
        // Exactly one browser window is opened per login, in the failure rows as well.
        QCOMPARE(m_browser->openedUrls().size(), 1);
        // On success the refresh token has to be stored and still live at the service, exactly one
        // token request made and one login line printed. On failure nothing is stored or printed
        // and no exchange is attempted.
        if (error.isEmpty()) {
            QVERIFY(tokens);
            QCOMPARE(m_store->value(account()), std::optional<QString>(tokens->refreshToken));
            QVERIFY(serviceAccepts(tokens->refreshToken));
            QCOMPARE(tokens->tokenType, QStringLiteral("Bearer"));
            QCOMPARE(tokens->expiresIn, 3600);
            QCOMPARE(lines, QStringList{kLoginLine});
            QCOMPARE(tokenRequests(), 1);
            QVERIFY(!m_client->takeKeychainWarning());
        } else {
            QCOMPARE(m_store->value(account()), std::nullopt);
            QCOMPARE(lines, QStringList());
            QCOMPARE(tokenRequests(), 0);
        }

        switch (page) {
        case Page::Success:
            QVERIFY(QTest::qWaitFor([&] { return m_browser->callbackAnswered(); }, 5000));
            // The success page's body has to match this exact length in bytes, so any change to
            // that page's text changes the number.
            QCOMPARE(m_browser->callbackBody().size(), 601);
            QVERIFY(m_browser->callbackBody().contains("Signed in to quelm"));
            break;
        case Page::Failure:
            QVERIFY(QTest::qWaitFor([&] { return m_browser->callbackAnswered(); }, 5000));
            QVERIFY(m_browser->callbackBody().contains("Sign-in did not complete"));
            QVERIFY(!m_browser->callbackBody().contains("Signed in"));
            break;
        case Page::None:
            // Checked at once without waiting: in the timeout row the browser was never sent to
            // the callback.
            QVERIFY(!m_browser->callbackAnswered());
            break;
        }

        // Whatever the outcome, the listener is gone.
        const QUrl redirectUri(
            QUrlQuery(m_browser->openedUrls().constFirst()).queryItemValue("redirect_uri"));
        // Connects to the callback port. A refusal means the listener has closed, whatever the
        // outcome of the sign-in.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(redirectUri.port()));
        QVERIFY(QTest::qWaitFor([&] { return probe.state() == QAbstractSocket::UnconnectedState; }, 5000));
        QCOMPARE(probe.error(), QAbstractSocket::ConnectionRefusedError);

        // Adds every code the browser carried. verifyNoSecrets then adds all tokens and form
        // secrets the service saw.
        QStringList secrets;
        for (const QUrl& visited : m_browser->visitedUrls()) {
            const QString code = QUrlQuery(visited).queryItemValue("code");
            if (!code.isEmpty()) {
                secrets << code;
            }
        }
        verifyNoSecrets(capture.finish(), secrets);
    }

    // A callback without this sign-in's state (another program's request, a service that drops
    // the state) is refused with the failure page and does not end the sign-in: the browser's
    // own redirect still completes it, and until then Cancel ends the wait.
    void callbackWithoutTheStateDoesNotEndTheSignIn_data() {
        // In the "approve" row the rewrite swaps the state for a random one and keeps the
        // untouched URL, so the replay can complete the sign-in. In "dropState" the service's
        // redirect carries no state, so the rewrite changes nothing and only Cancel ends the wait.
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<bool>("rightOneFollows");
        QTest::newRow("other state, then the right one") << "approve" << true;
        QTest::newRow("state dropped, then cancelled") << "dropState" << false;
    }
    void callbackWithoutTheStateDoesNotEndTheSignIn() {
        QFETCH(QString, redirect);
        QFETCH(bool, rightOneFollows);
        setSignInPage(redirect, true);
        // Shared with the lambda that the browser keeps, so the test can read the unmodified
        // callback URL after the browser has used it.
        auto original = std::make_shared<QUrl>();
        m_browser->setCallbackRewrite([original](const QUrl& url) {
            *original = url;
            QUrlQuery query(url);
            if (query.hasQueryItem("state")) {
                query.removeAllQueryItems("state");
                // A fresh code verifier has the shape of a random value and does not match this
                // sign-in's state.
                query.addQueryItem("state", PKCE::makeCodeVerifier());
            }
            QUrl out = url;
            out.setQuery(query);
            return out;
        });

        const CancelToken cancel;
        auto outcome = std::make_shared<Outcome>();
        // Kept in running for the whole test while qWaitFor turns the event loop. The test reads
        // the result from outcome and never awaits the task.
        auto running = runLogin(m_client.get(), cancel, outcome);
        QVERIFY(QTest::qWaitFor([&] { return m_browser->callbackAnswered(); }, 5000));
        // The wrong-state request is answered with 400 and the failure page, but the login is
        // still pending.
        QCOMPARE(m_browser->callbackStatus(), 400);
        QVERIFY(m_browser->callbackBody().contains("Sign-in did not complete"));
        // The listener has answered the request, yet the sign-in goes on.
        QVERIFY(!outcome->done);

        // A second browser, so the replay's callbackStatus is kept apart from m_browser's first
        // answer.
        test::TestBrowser replay;
        if (rightOneFollows) {
            replay.openUrl(*original);
            QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 10000));
            QCOMPARE(outcome->failure, QString());
            QVERIFY(outcome->tokens);
            QCOMPARE(replay.callbackStatus(), 200);
            QCOMPARE(m_store->value(account()), std::optional<QString>(outcome->tokens->refreshToken));
        } else {
            // The login is cancelled, and since no code was accepted, no exchange happens and
            // nothing is stored.
            cancel.cancel();
            QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 5000));
            QVERIFY(outcome->cancelled);
            QCOMPARE(m_store->value(account()), std::nullopt);
            QCOMPARE(tokenRequests(), 0);
        }
        verifyListenerGone();
    }

    // Cancelling ends the wait for the browser at once, closes the listener and stores nothing;
    // it is a cancellation, not a failure to report.
    void cancelledLoginEndsTheWait() {
        // "never" keeps the login waiting for the full 20 seconds unless it is cancelled.
        setSignInPage("never", false);
        const CancelToken cancel;
        auto outcome = std::make_shared<Outcome>();
        auto running = runLogin(m_client.get(), cancel, outcome);
        // Waits until the browser has been opened, so the listener exists before cancel is called.
        QVERIFY(QTest::qWaitFor([&] { return !m_browser->openedUrls().isEmpty(); }, 5000));
        QVERIFY(!outcome->done);
        cancel.cancel();
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 5000));
        QVERIFY(outcome->cancelled);
        QVERIFY(!outcome->tokens);
        verifyListenerGone();
        QCOMPARE(m_store->value(account()), std::nullopt);
    }

    void loginRequests() {
        setSignInPage("approve", true);
        const Tokens tokens = test::runTask(m_client->login());
        Q_UNUSED(tokens);

        const QUrl authorize = m_browser->openedUrls().constFirst();
        QCOMPARE(authorize.toString(QUrl::RemoveQuery),
                 QString::fromStdString(m_service.baseUrl()) + "/auth/oauth2/authorize");
        // Pins the order and encoding of the parameters. The S256 challenge is a SHA-256 digest in
        // unpadded base64url, 32 bytes giving 43 characters, and the state has to be 86 characters
        // of the same alphabet.
        static const QRegularExpression query(
            "^response_type=code&client_id=quelm-apple&redirect_uri=http://127\\.0\\.0\\.1:[0-9]+/callback"
            "&code_challenge=[A-Za-z0-9_-]{43}&code_challenge_method=S256"
            "&scope=openid%20profile%20email%20offline_access&state=[A-Za-z0-9_-]{86}$");
        QVERIFY2(query.match(authorize.query(QUrl::FullyEncoded)).hasMatch(),
                 qPrintable(authorize.query(QUrl::FullyEncoded)));
        const QUrlQuery items(authorize);

        const auto requests = m_service.requests("POST", "/auth/oauth2/token");
        // Exactly one exchange, with the client identified only by client_id in the form and no
        // Authorization header.
        QCOMPARE(requests.size(), size_t(1));
        const auto& request = requests.front();
        QCOMPARE(request.header("Content-Type"), std::string("application/x-www-form-urlencoded"));
        QVERIFY(!request.hasHeader("Authorization"));
        const auto fields = formFields(request.body);
        // QMap keys come out sorted, so this compares the set of fields whatever order the body
        // used.
        QCOMPARE(fields.keys(),
                 (QStringList{"client_id", "code", "code_verifier", "grant_type", "redirect_uri"}));
        QCOMPARE(fields.value("grant_type"), QStringLiteral("authorization_code"));
        QCOMPARE(fields.value("client_id"), QStringLiteral("quelm-apple"));
        QCOMPARE(fields.value("redirect_uri"), items.queryItemValue("redirect_uri"));
        // Recomputes the challenge from the verifier that was sent, tying the exchange to the
        // authorize request.
        QCOMPARE(PKCE::codeChallenge(fields.value("code_verifier")), items.queryItemValue("code_challenge"));
    }

    void loginWithoutABrowser() {
        // With no TestBrowser, opening the URL goes to Qt's platform services. The warning they
        // print is expected, and QTest fails if it does not appear.
        m_browser.reset();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not support QPlatformServices::openUrl"));
        const QString failure = describe([&] { test::runTask(m_client->login()); });
        // Nothing the service did: the text must not blame it.
        QCOMPARE(failure, QStringLiteral("Could not open the default browser."));
    }

    // The scripted 400 makes the exchange fail after the redirect. The error text carries the body
    // verbatim, and nothing reaches the store.
    void loginWhoseCodeExchangeFails() {
        setSignInPage("approve", true);
        dev::ScriptedResponse rejected;
        rejected.status = 400;
        rejected.body = "{\"error\":\"invalid_grant\"}";
        m_service.script("POST", "/auth/oauth2/token", rejected);
        const QString failure = describe([&] { test::runTask(m_client->login()); });
        QCOMPARE(failure, QStringLiteral("Server error: {\"error\":\"invalid_grant\"}"));
        QCOMPARE(m_store->value(account()), std::nullopt);
    }

    void loginWhenTheKeychainRefuses() {
        setSignInPage("approve", true);
        // Saving fails with code 7. The login still returns tokens and leaves a warning that can
        // be taken exactly once.
        m_store->failWith(test::MemoryTokenStore::Operation::Save, 7);
        StdoutCapture capture;
        const Tokens tokens = test::runTask(m_client->login());
        QCOMPARE(m_store->value(account()), std::nullopt);
        QCOMPARE(m_client->takeKeychainWarning(),
                 std::optional<QString>("Your sign-in could not be saved to the system keychain; "
                                        "you will need to sign in again next time."));
        QCOMPARE(m_client->takeKeychainWarning(), std::nullopt);

        // The session carries on in this run, and the keychain gets the token once it can.
        const Tokens renewed = test::runTask(m_client->refresh());
        QVERIFY(renewed.accessToken != tokens.accessToken);
        QCOMPARE(m_store->value(account()), std::optional<QString>(renewed.refreshToken));
        QCOMPARE(capture.authLines(), (QStringList{kPresentingLine, kRefreshSuccessLine}));
        verifyNoSecrets(capture.finish(), {tokens.accessToken, tokens.refreshToken});
    }

    void concurrentRefreshesShareOneRequest() {
        const QString original = seedRefreshToken();
        StdoutCapture capture;

        // All three tasks exist before any is run. The first sends the request and the other two
        // join it, giving one presenting line, two joining lines and one success line.
        auto first = m_client->refresh();
        auto second = m_client->refresh();
        auto third = m_client->refresh();
        const Tokens a = test::runTask(std::move(first));
        const Tokens b = test::runTask(std::move(second));
        const Tokens c = test::runTask(std::move(third));

        QCOMPARE(tokenRequests(), 1);
        QCOMPARE(b.accessToken, a.accessToken);
        QCOMPARE(c.accessToken, a.accessToken);
        QCOMPARE(c.refreshToken, a.refreshToken);
        QCOMPARE(capture.authLines(),
                 (QStringList{kPresentingLine, kJoiningLine, kJoiningLine, kRefreshSuccessLine}));

        // Once they have returned, the next caller starts afresh, and rotation goes on.
        StdoutCapture later;
        const Tokens d = test::runTask(m_client->refresh());
        QCOMPARE(tokenRequests(), 2);
        QVERIFY(d.accessToken != a.accessToken);
        QCOMPARE(later.authLines(), (QStringList{kPresentingLine, kRefreshSuccessLine}));
        QCOMPARE(m_store->value(account()), std::optional<QString>(d.refreshToken));
        QVERIFY(serviceAccepts(d.refreshToken));
        QVERIFY(!serviceAccepts(a.refreshToken));
        QVERIFY(!serviceAccepts(original));

        const auto presented = m_service.requests("POST", "/auth/oauth2/token");
        // The first request presented the seeded token and the second presented the one rotated in
        // by the first.
        QCOMPARE(formFields(presented.at(0).body).value("refresh_token"), original);
        QCOMPARE(formFields(presented.at(1).body).value("refresh_token"), a.refreshToken);
        QCOMPARE(formFields(presented.at(1).body).value("grant_type"), QStringLiteral("refresh_token"));
        QCOMPARE(formFields(presented.at(1).body).value("client_id"), QStringLiteral("quelm-apple"));
        verifyNoSecrets(capture.finish() + later.finish(), {original, a.accessToken, d.accessToken});
    }

    // "unknown" is a token the service never issued. When error is empty, a DecodingError is
    // expected instead of a message, and lines are the exact "[AuthClient]" lines.
    void refreshFailures_data() {
        QTest::addColumn<QString>("stored"); // "valid", "unknown" or "none"
        QTest::addColumn<int>("status");     // 0: the token route answers for itself
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("error"); // empty: a decoding error
        QTest::addColumn<bool>("tokenKept");
        QTest::addColumn<QStringList>("lines");

        const QString expired = "Your session expired. Please sign in again.";
        const QByteArray tokens =
            "{\"access_token\":\"a\",\"token_type\":\"Bearer\",\"expires_in\":1,\"refresh_token\":\"r\"}";
        QTest::newRow("service refuses the token")
            << "unknown" << 0 << QByteArray() << false << expired << false
            << QStringList{kPresentingLine,
                           "[AuthClient] refresh: server rejected token — body: {\"error\":\"invalid_grant\","
                           "\"error_description\":\"unknown, used or revoked refresh token\"}"};
        // Only the exact lowercase "invalid_grant" turns a 400 into an expired session that
        // removes the token. Other 400s, a 500, a body that is not UTF-8 (shown as "unknown"), and
        // a 201 even when it carries tokens all become server errors that keep the token.
        QTest::newRow("400 without invalid_grant")
            << "valid" << 400 << QByteArray("{\"error\":\"invalid_request\"}") << false
            << "Server error: {\"error\":\"invalid_request\"}" << true << QStringList{kPresentingLine};
        QTest::newRow("invalid_grant is case-sensitive")
            << "valid" << 400 << QByteArray("{\"error\":\"INVALID_GRANT\"}") << false
            << "Server error: {\"error\":\"INVALID_GRANT\"}" << true << QStringList{kPresentingLine};
        QTest::newRow("server failure")
            << "valid" << 500 << QByteArray("  down  \n") << false << "Server error:   down  \n"
            << true << QStringList{kPresentingLine};
        QTest::newRow("body not UTF-8") << "valid" << 502 << QByteArray("\xff\xfe") << false
                                        << "Server error: unknown" << true << QStringList{kPresentingLine};
        QTest::newRow("201 is not a success")
            << "valid" << 201 << tokens << false << "Server error: " + QString::fromUtf8(tokens) << true
            << QStringList{kPresentingLine};
        QTest::newRow("200 that is not tokens") << "valid" << 200 << QByteArray("{\"access_token\":\"a\"}")
                                                << false << QString() << true << QStringList{kPresentingLine};
        QTest::newRow("nothing stored")
            << "none" << 0 << QByteArray() << false << expired << false << QStringList{kNoTokenLine};
        // A read failure is reported as an expired session like an empty store, yet the stored
        // token stays.
        QTest::newRow("keychain unreadable")
            << "valid" << 0 << QByteArray() << true << expired << true << QStringList{kNoTokenLine};
    }
    void refreshFailures() {
        QFETCH(QString, stored);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, readFails);
        QFETCH(QString, error);
        QFETCH(bool, tokenKept);
        QFETCH(QStringList, lines);

        std::optional<QString> token;
        if (stored == "valid") {
            token = seedRefreshToken();
        } else if (stored == "unknown") {
            token = QStringLiteral("rt_unknown");
            m_store->setValue(account(), *token);
        }
        if (status != 0) {
            dev::ScriptedResponse answer;
            answer.status = status;
            answer.body = body.toStdString();
            // times = 1, so the follow-up refresh at the end of the test reaches the real token
            // route.
            answer.times = 1;
            m_service.script("POST", "/auth/oauth2/token", answer);
        }
        if (readFails) {
            m_store->failWith(test::MemoryTokenStore::Operation::Read, 7);
        }

        StdoutCapture capture;
        // Catch clauses are tried in order, so a DecodingError is handled by the first one.
        // isSessionExpired has to be true exactly for the rows whose message starts with "Your
        // session expired".
        try {
            test::runTask(m_client->refresh());
            QFAIL("the refresh should have failed");
        } catch (const DecodingError&) {
            QVERIFY(error.isEmpty());
        } catch (const std::exception& e) {
            QCOMPARE(describeError(e), error);
            QCOMPARE(isSessionExpired(e), error.startsWith("Your session expired"));
        }
        QCOMPARE(capture.authLines(), lines);
        // A removed token reads back as nullopt. A kept one has to be the very value that was
        // stored.
        QCOMPARE(m_store->value(account()), tokenKept ? token : std::nullopt);

        // A failed refresh leaves nothing behind: the next caller starts its own request.
        const int before = tokenRequests();
        seedRefreshToken();
        test::runTask(m_client->refresh());
        QCOMPARE(tokenRequests(), before + 1);
        verifyNoSecrets(capture.finish(), {});
    }

    // The refusal body echoes the token, contains a CRLF and is padded with 400 'x'. The logged
    // line has to show "[redacted]" for the token, two spaces for the CRLF, and at most 201
    // characters after the prefix.
    void rejectionBodyIsLoggedWithoutTheTokenAndCapped() {
        const QString token = seedRefreshToken();
        dev::ScriptedResponse answer;
        answer.status = 400;
        answer.body = "{\"error\":\"invalid_grant\",\"token\":\"" + token.toStdString() +
                      "\",\r\n\"pad\":\"" + std::string(400, 'x') + "\"}";
        answer.times = 1;
        m_service.script("POST", "/auth/oauth2/token", answer);

        StdoutCapture capture;
        QVERIFY_THROWS_EXCEPTION(AuthError, test::runTask(m_client->refresh()));
        const QStringList lines = capture.authLines();
        QCOMPARE(lines.size(), 2);
        const QString prefix = "[AuthClient] refresh: server rejected token — body: ";
        QVERIFY(lines.at(1).startsWith(
            prefix + "{\"error\":\"invalid_grant\",\"token\":\"[redacted]\",  \"pad\":\"xxx"));
        QVERIFY(lines.at(1).size() <= prefix.size() + 201);
        verifyNoSecrets(capture.finish(), {token});
    }

    // A refusal's body becomes the error the user sees; a service that echoes the request
    // must not put the presented token on the screen, as sent or decoded, nor flood it.
    void refusalShownWithoutTheToken_data() {
        // In the long row the token appears at both ends of 300 'x'. The shown error is
        // "[redacted] " (11 characters) plus 189 'x', 200 characters in all, then "…".
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("body"); // %1: the token as presented, %2: as sent in the form
        QTest::addColumn<QString>("error");

        QTest::newRow("echoed as presented")
            << "rt_echoed"
            << R"({"error":"server_error","token":"%1"})"
            << R"(Server error: {"error":"server_error","token":"[redacted]"})";
        QTest::newRow("echoed as sent in the form")
            << "rt+a/b=c&d"
            << "grant_type=refresh_token&refresh_token=%2&client_id=quelm-apple"
            << "Server error: grant_type=refresh_token&refresh_token=[redacted]&client_id=quelm-apple";
        QTest::newRow("echoed twice in a long body") << "rt_long"
                                                     << "%1 " + QString(300, 'x') + " %1"
                                                     << "Server error: [redacted] " + QString(189, 'x') + "…";
    }
    void refusalShownWithoutTheToken() {
        QFETCH(QString, token);
        QFETCH(QString, body);
        QFETCH(QString, error);
        m_store->setValue(account(), token);
        // Encodes the token the way the form does, keeping these punctuation marks: "rt+a/b=c&d"
        // becomes "rt%2Ba/b%3Dc%26d".
        const QString sent = QString::fromLatin1(QUrl::toPercentEncoding(token, "!$'()*,;:@/?"));
        dev::ScriptedResponse answer;
        answer.status = 500;
        answer.body = QString(body).replace("%1", token).replace("%2", sent).toStdString();
        answer.times = 1;
        m_service.script("POST", "/auth/oauth2/token", answer);

        StdoutCapture capture;
        const QString shown = describe([&] { test::runTask(m_client->refresh()); });
        QCOMPARE(shown, error);
        // A 500 refusal does not remove the stored token.
        QCOMPARE(m_store->value(account()), std::optional<QString>(token));
        verifyNoSecrets(capture.finish(), {token, sent});
    }

    // The service refuses the token this client read: only that very token leaves the store.
    // Another instance that rotated it meanwhile stored a newer one, which is kept and tried.
    void refusedRotationKeepsAnotherInstancesToken_data() {
        // The hook always retires our token at the service first. "valid" then stores a live token
        // of the other instance, so a second request rotates it. "dead" stores an unknown token,
        // which is refused too. "nothing" stores an empty value and no second request follows. The
        // "nobody else" row stores nothing new.
        QTest::addColumn<QString>("meanwhile"); // what the other instance stores after our read
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("storedAfter"); // "none", "theirs" or "rotated"

        QTest::newRow("nobody else") << "" << false << 1 << "none";
        QTest::newRow("rotated by another instance") << "valid" << true << 2 << "rotated";
        QTest::newRow("another instance's token refused too") << "dead" << false << 2 << "none";
        QTest::newRow("signed out by another instance") << "nothing" << false << 1 << "none";
    }
    void refusedRotationKeepsAnotherInstancesToken() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, signedIn);
        QFETCH(int, requests);
        QFETCH(QString, storedAfter);

        auto store = std::make_shared<SharedTokenStore>();
        AuthClient client(store);
        const QString ours = QString::fromStdString(m_service.issueTokens().second);
        store->setValue(account(), ours);
        std::optional<QString> theirs;
        store->afterFirstRead = [&] {
            // The other instance presents the same token first: the service retires it.
            m_service.withState([&](dev::DevState& s) { s.refreshTokens.erase(ours.toStdString()); });
            if (meanwhile == "valid") {
                theirs = QString::fromStdString(m_service.issueTokens().second);
            } else if (meanwhile == "dead") {
                theirs = QStringLiteral("rt_also_retired");
            }
            if (theirs) {
                store->setValue(account(), *theirs);
            } else if (meanwhile == "nothing") {
                store->setValue(account(), QString());
            }
        };

        StdoutCapture capture;
        std::optional<Tokens> tokens;
        const QString error = describe([&] { tokens = test::runTask(client.refresh()); });
        QCOMPARE(error.isEmpty(), signedIn);
        if (!signedIn) {
            QCOMPARE(error, QStringLiteral("Your session expired. Please sign in again."));
        }
        QCOMPARE(tokenRequests(), requests);
        const std::optional<QString> stored = store->value(account());
        if (storedAfter == "rotated") {
            QCOMPARE(stored, std::optional<QString>(tokens->refreshToken));
            // The other instance's token was presented by our retry and is therefore retired.
            QVERIFY(!serviceAccepts(*theirs));
        } else {
            // Either removed or left as the empty value the "nothing" row wrote.
            QVERIFY(!stored || stored->isEmpty());
        }
        verifyNoSecrets(capture.finish(), {ours});
    }

    void rotatedTokenSurvivesARefusingKeychain() {
        const QString original = seedRefreshToken();
        // Every save fails from here on, while the service still rotates tokens.
        m_store->failWith(test::MemoryTokenStore::Operation::Save, 7);

        const Tokens first = test::runTask(m_client->refresh());
        // The service has retired the original; the keychain still holds it.
        QCOMPARE(m_store->value(account()), std::optional<QString>(original));
        QVERIFY(!serviceAccepts(original));

        // Presents the rotated token held from the first refresh, not the retired one still in the
        // store, and the store then ends up with the newest token.
        const Tokens second = test::runTask(m_client->refresh());
        const auto presented = m_service.requests("POST", "/auth/oauth2/token");
        QCOMPARE(formFields(presented.back().body).value("refresh_token"), first.refreshToken);
        QCOMPARE(m_store->value(account()), std::optional<QString>(second.refreshToken));
    }

    // The client is destroyed while its refresh task is pending. The task still completes and
    // stores the rotated token in the store the test keeps alive.
    void refreshOutlivesItsClient() {
        seedRefreshToken();
        auto running = m_client->refresh();
        m_client.reset();
        const Tokens tokens = test::runTask(std::move(running));
        QCOMPARE(m_store->value(account()), std::optional<QString>(tokens.refreshToken));
    }

    // Form delimiters, '+' and space are encoded, with space as %20 and not '+'. The listed
    // punctuation stays as is, and '%', '#', brackets, quotes and non-ASCII characters are encoded
    // as UTF-8 bytes, so é becomes %C3%A9.
    void revokeEncodesTheForm_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "rt_abc-1.2_3~"
                               << "rt_abc-1.2_3~";
        QTest::newRow("form delimiters and space") << "a&b=c+d e"
                                                   << "a%26b%3Dc%2Bd%20e";
        QTest::newRow("kept punctuation") << "/:?@!$'()*,;"
                                          << "/:?@!$'()*,;";
        QTest::newRow("other characters") << "%#[]\"é"
                                          << "%25%23%5B%5D%22%C3%A9";
    }
    void revokeEncodesTheForm() {
        QFETCH(QString, token);
        QFETCH(QString, encoded);
        test::runTask(m_client->revoke(token));

        // Exactly one revoke with three pairs in any order. The service records the decoded token,
        // so encoding and decoding have to round-trip to the original text.
        const auto requests = m_service.requests("POST", "/auth/oauth2/revoke");
        QCOMPARE(requests.size(), size_t(1));
        const QStringList pairs = QString::fromStdString(requests.front().body).split('&');
        QCOMPARE(pairs.size(), 3);
        QVERIFY(pairs.contains("token=" + encoded));
        QVERIFY(pairs.contains("token_type_hint=refresh_token"));
        QVERIFY(pairs.contains("client_id=quelm-apple"));
        QCOMPARE(requests.front().header("Content-Type"), std::string("application/x-www-form-urlencoded"));
        const auto revoked = m_service.withState([](dev::DevState& s) { return s.revokedTokens; });
        QCOMPARE(revoked, std::vector<std::string>{token.toStdString()});
    }

    // A 500 answer to a revoke is ignored and the call returns normally.
    void revokeIgnoresTheAnswerButNotTheTransport() {
        dev::ScriptedResponse failing;
        failing.status = 500;
        failing.body = "no";
        failing.times = 1;
        m_service.script("POST", "/auth/oauth2/revoke", failing);
        test::runTask(m_client->revoke("rt_x"));

        dev::ScriptedResponse stalled;
        stalled.stall = true;
        stalled.times = 1;
        m_service.script("POST", "/auth/oauth2/revoke", stalled);
        // The timeout is global. describe catches the failure, so the old value is always restored
        // before the comparison and later tests keep the default.
        const int timeout = HTTP::timeoutMs();
        HTTP::setTimeoutMs(300);
        const QString failure = describe([&] { test::runTask(m_client->revoke("rt_x")); });
        HTTP::setTimeoutMs(timeout);
        QCOMPARE(failure, QStringLiteral("The request timed out."));
    }
};

QTEST_MAIN(TestAuthClient)
#include "tst_authclient.moc"
