// The development service's OAuth routes: the sign-in tests rely on them refusing what a
// real authorization server refuses.
#include "service/HTTP.h"
#include "service/auth/PKCE.h"

#include "devservice/DevService.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace quelm;

namespace {

// Builds the query of an authorize request that the tests treat as sound: a code response for
// client quelm-apple with an S256 challenge, the given redirect and state "s1". The refusal rows
// each replace one item of it.
QUrlQuery authorizeQuery(const QString& redirectUri, const QString& challenge) {
    QUrlQuery query;
    query.setQueryItems({{"response_type", "code"},
                         {"client_id", "quelm-apple"},
                         {"redirect_uri", redirectUri},
                         {"code_challenge", challenge},
                         {"code_challenge_method", "S256"},
                         {"scope", "openid profile email offline_access"},
                         {"state", "s1"}});
    return query;
}

// Encodes the fields as an application/x-www-form-urlencoded body, percent-encoding each key and
// value and joining the pairs with '&'. QMap iterates in key order, so {b: "1", a: "x y"} gives
// "a=x%20y&b=1". An empty map gives an empty body.
QByteArray form(const QMap<QString, QString>& fields) {
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}

} // namespace

class TestOAuthRoutes : public QObject {
    Q_OBJECT
private:
    // A single service instance is shared by every test function in the class, from initTestCase
    // to cleanupTestCase.
    dev::DevService m_service;

    // Appends the path to the service's base URL as plain text, for example "/auth/oauth2/token".
    QUrl url(const QString& path) const { return QUrl(QString::fromStdString(m_service.baseUrl()) + path); }

    // Redirects stay unfollowed: they lead to a listener that does not exist here.
    HTTPResponse get(QUrl target) {
        QNetworkRequest request = HTTP::makeRequest(target);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        return test::runTask(HTTP::send(request, "GET"));
    }

    // Sends the fields as a form-encoded POST to a path on the service and returns the response
    // that test::runTask yields.
    HTTPResponse postForm(const QString& path, const QMap<QString, QString>& fields) {
        QNetworkRequest request = HTTP::makeRequest(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return test::runTask(HTTP::send(request, "POST", form(fields)));
    }

    // Approves a sign-in and returns the code the redirect carries.
    QString authorize(const QString& redirectUri, const QString& challenge) {
        QUrl target = url("/auth/oauth2/authorize");
        target.setQuery(authorizeQuery(redirectUri, challenge));
        const HTTPResponse response = get(target);
        // Any answer other than a redirect yields an empty code, which callers check with isEmpty.
        if (response.status != 302) {
            return {};
        }
        // The code is read from the query of the Location header, where the redirect carries it
        // back to the client.
        const QUrl location(QString::fromUtf8(response.header("Location")));
        return QUrlQuery(location).queryItemValue("code");
    }

private slots:
    void initTestCase() {
        // Aborts the whole run unless start() reports a positive value.
        QVERIFY(m_service.start() > 0);
        // Sets autoApprove in the service's auth extras before any request is made. The sound
        // authorize row and every code exchange expect an immediate 302 carrying a code.
        m_service.withState([](dev::DevState& s) { s.extras["auth"] = QJsonObject{{"autoApprove", true}}; });
    }

    void cleanupTestCase() {
        // Drops pooled connections of the shared HTTP manager before the service stops.
        HTTP::manager().clearConnectionCache();
        m_service.stop();
    }

    // Each row names one query item and the value that replaces it in a sound request. The "sound"
    // row rewrites state to the value it already has, so only that row expects a 302.
    void authorizeRefusesUnsoundRequests_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("sound") << "state"
                               << "s1" << 302;
        QTest::newRow("https redirect") << "redirect_uri"
                                        << "https://127.0.0.1:5000/callback" << 400;
        QTest::newRow("localhost redirect") << "redirect_uri"
                                            << "http://localhost:5000/callback" << 400;
        QTest::newRow("other host") << "redirect_uri"
                                    << "http://evil.example:5000/callback" << 400;
        QTest::newRow("other path") << "redirect_uri"
                                    << "http://127.0.0.1:5000/elsewhere" << 400;
        QTest::newRow("with a query") << "redirect_uri"
                                      << "http://127.0.0.1:5000/callback?x=1" << 400;
        QTest::newRow("plain challenge") << "code_challenge_method"
                                         << "plain" << 400;
        QTest::newRow("short challenge") << "code_challenge"
                                         << "abc" << 400;
        QTest::newRow("other client") << "client_id"
                                      << "someone-else" << 400;
        QTest::newRow("token response") << "response_type"
                                        << "token" << 400;
    }
    void authorizeRefusesUnsoundRequests() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(int, status);
        // The challenge comes from a fresh verifier, so its length and method are valid unless the
        // row changes them.
        QUrlQuery query =
            authorizeQuery("http://127.0.0.1:5000/callback", PKCE::codeChallenge(PKCE::makeCodeVerifier()));
        // Removing the item before adding it keeps a single copy. Calling addQueryItem alone would
        // send the name twice.
        query.removeAllQueryItems(name);
        query.addQueryItem(name, value);
        QUrl target = url("/auth/oauth2/authorize");
        target.setQuery(query);
        const HTTPResponse response = get(target);
        QCOMPARE(response.status, status);
        // A Location header must appear exactly when the answer is a redirect, so refused requests
        // carry none.
        QCOMPARE(response.hasHeader("Location"), status == 302);
    }

    void codeExchange_data() {
        QTest::addColumn<QString>("change"); // which field of a sound exchange differs
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // codeUsedUp says whether the first exchange consumes the code. Rows that present a known
        // code with the right client and grant use it up even when they fail. An unknown code,
        // another client or another grant leaves the code for the second exchange.
        QTest::addColumn<bool>("codeUsedUp");
        QTest::newRow("sound") << QString() << 200 << QString() << true;
        QTest::newRow("other verifier") << "code_verifier" << 400 << "invalid_grant" << true;
        QTest::newRow("other redirect_uri") << "redirect_uri" << 400 << "invalid_grant" << true;
        QTest::newRow("unknown code") << "code" << 400 << "invalid_grant" << false;
        QTest::newRow("other client") << "client_id" << 401 << "invalid_client" << false;
        QTest::newRow("unknown grant") << "grant_type" << 400 << "unsupported_grant_type" << false;
    }
    void codeExchange() {
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, codeUsedUp);

        const QString verifier = PKCE::makeCodeVerifier();
        const QString redirectUri = "http://127.0.0.1:5000/callback";
        const QString code = authorize(redirectUri, PKCE::codeChallenge(verifier));
        QVERIFY(!code.isEmpty());

        QMap<QString, QString> fields{{"grant_type", "authorization_code"},
                                      {"code", code},
                                      {"code_verifier", verifier},
                                      {"redirect_uri", redirectUri},
                                      {"client_id", "quelm-apple"}};
        // The changed field gets a value that matches nothing the service issued. redirect_uri
        // moves to port 5001. Every other field, including code, client_id and grant_type, gets a
        // freshly made verifier string.
        if (!change.isEmpty()) {
            fields[change] =
                change == "redirect_uri" ? "http://127.0.0.1:5001/callback" : PKCE::makeCodeVerifier();
        }
        const HTTPResponse response = postForm("/auth/oauth2/token", fields);
        QCOMPARE(response.status, status);
        const QJsonObject body = QJsonDocument::fromJson(response.body).object();
        if (error.isEmpty()) {
            // QJsonObject::keys() returns the keys sorted, so the list is alphabetical, and the
            // comparison also rules out any extra field.
            QCOMPARE(body.keys(), (QStringList{"access_token", "expires_in", "refresh_token", "token_type"}));
        } else {
            QCOMPARE(body.value("error").toString(), error);
        }

        // A code presented once is used up, whether or not the exchange succeeded.
        const HTTPResponse again = postForm("/auth/oauth2/token", {{"grant_type", "authorization_code"},
                                                                   {"code", code},
                                                                   {"code_verifier", verifier},
                                                                   {"redirect_uri", redirectUri},
                                                                   {"client_id", "quelm-apple"}});
        // The repeat is always the sound exchange, so it succeeds only when the first attempt left
        // the code unused.
        QCOMPARE(again.status, codeUsedUp ? 400 : 200);
    }

    void refreshRotatesAndRevocationEnds() {
        // The second member of the pair from issueTokens serves as the refresh token, so this test
        // skips the authorize flow.
        const QString refresh = QString::fromStdString(m_service.issueTokens().second);
        const auto grant = [&](const QString& token) {
            return postForm(
                "/auth/oauth2/token",
                {{"grant_type", "refresh_token"}, {"refresh_token", token}, {"client_id", "quelm-apple"}});
        };
        // The first refresh must hand back a different refresh token, and the old token must be
        // refused from then on.
        const HTTPResponse first = grant(refresh);
        QCOMPARE(first.status, 200);
        const QString rotated =
            QJsonDocument::fromJson(first.body).object().value("refresh_token").toString();
        QVERIFY(!rotated.isEmpty() && rotated != refresh);
        QCOMPARE(grant(refresh).status, 400);

        // After the rotated token is revoked, a grant with it fails with invalid_grant rather than
        // issuing new tokens.
        QCOMPARE(postForm("/auth/oauth2/revoke", {{"token", rotated}, {"client_id", "quelm-apple"}}).status,
                 200);
        const HTTPResponse revoked = grant(rotated);
        QCOMPARE(revoked.status, 400);
        QCOMPARE(QJsonDocument::fromJson(revoked.body).object().value("error").toString(),
                 QStringLiteral("invalid_grant"));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, which is enough for network requests
// without a GUI.
QTEST_GUILESS_MAIN(TestOAuthRoutes)
#include "tst_authclient_oauthroutes.moc"
