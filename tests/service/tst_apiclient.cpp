/*
 * Drives APIClient against an in-process DevService on a local port, which logs each request and
 * can answer from scripted responses instead of its own state. ScriptedAuth stands in for sign-in
 * so a test controls each refresh and counts them; run and routeOf map Op values to client calls
 * and to the method and path the service logs, and outcome turns what a call throws into a short
 * string a table can name. initTestCase points the base URL at the service before any request, and
 * init resets scripts, state, token, log and timeouts per test.
 */
#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "core/errors/APIError.h"
#include "service/APIBaseURL.h"
#include "service/auth/AuthClient.h"
#include "service/auth/AuthError.h"
#include "core/errors/DecodingError.h"
#include "core/errors/URLError.h"
#include "support/MemoryTokenStore.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <functional>

using namespace quelm;
using quelm::test::runTask;

namespace {

// A sign-in client whose refresh is scripted by the test.
class ScriptedAuth : public AuthClient {
public:
    // calls lets tests assert one refresh or none; next supplies the tokens and may throw to model
    // a failed refresh.
    int calls = 0;
    std::function<Tokens()> next = [] { return Tokens{}; };

    // Finishes without awaiting anything: it counts the call and returns whatever next yields, or
    // lets its exception through.
    QCoro::Task<Tokens> refresh() override {
        ++calls;
        co_return next();
    }
};

// Converts the body to std::string for ScriptedResponse and labels it JSON unless a test asks for
// another content type.
dev::ScriptedResponse answer(int status, const QByteArray& body,
                             const char* contentType = "application/json") {
    dev::ScriptedResponse r;
    r.status = status;
    r.body = body.toStdString();
    r.contentType = contentType;
    return r;
}

// Tokens with the given access token, a one-hour lifetime and a refresh token no test reads.
Tokens tokensWithAccess(const QString& access) {
    return Tokens{access, QStringLiteral("Bearer"), 3600, QStringLiteral("rt_unused")};
}

// Send, Get and Fetch are three layers over GET /v1/me, from raw bytes to a decoded Me; the other
// three act on one conversation by id.
enum class Op { Send, Get, Fetch, Messages, Rename, Delete };

// One request layer or operation, awaited; the id is used by the conversation operations.
void run(APIClient& api, Op op, const QString& id = {}, CancelToken cancel = CancelToken()) {
    // Results are dropped: callers of run only care whether and how a call throws.
    switch (op) {
    case Op::Send:
        runTask(api.send("GET", "/v1/me", std::nullopt, cancel));
        return;
    case Op::Get:
        runTask(api.get<Me>("/v1/me", cancel));
        return;
    case Op::Fetch:
        runTask(api.fetchMe(cancel));
        return;
    case Op::Messages:
        runTask(api.fetchConversationMessages(id, cancel));
        return;
    case Op::Rename:
        runTask(api.renameConversation(id, "Renamed", cancel));
        return;
    case Op::Delete:
        runTask(api.deleteConversation(id, cancel));
        return;
    }
}

// The method and decoded path an operation requests.
std::pair<std::string, std::string> routeOf(Op op, const QString& id) {
    const std::string conversation = "/v1/conversations/" + id.toStdString();
    switch (op) {
    case Op::Send:
    case Op::Get:
    case Op::Fetch:
        return {"GET", "/v1/me"};
    case Op::Messages:
        return {"GET", conversation + "/messages"};
    case Op::Rename:
        return {"PATCH", conversation};
    case Op::Delete:
        return {"DELETE", conversation};
    }
    // Gives a value for an Op outside the enumerators, since the switch has no default.
    return {};
}

// Names each URLError code for outcome strings; Other, and any value not listed, becomes Other.
QString urlErrorName(URLError::Code code) {
    switch (code) {
    case URLError::Code::BadURL:
        return "BadURL";
    case URLError::Code::BadServerResponse:
        return "BadServerResponse";
    case URLError::Code::TimedOut:
        return "TimedOut";
    case URLError::Code::Cancelled:
        return "Cancelled";
    case URLError::Code::CannotConnect:
        return "CannotConnect";
    case URLError::Code::NetworkConnectionLost:
        return "NetworkConnectionLost";
    case URLError::Code::Other:
        break;
    }
    return "Other";
}

// What a call ended with, as a short text a table can name.
QString outcome(const std::function<void()>& call) {
    try {
        call();
        return "ok";
    } catch (const APIError& e) {
        return QStringLiteral("APIError %1").arg(e.status());
    } catch (const DecodingError&) {
        return "DecodingError";
    } catch (const AuthError& e) {
        return e.kind() == AuthError::Kind::SessionExpired ? "sessionExpired" : "AuthError";
    } catch (const URLError& e) {
        return "URLError " + urlErrorName(e.code());
    }
}

const QString kDemoId = QStringLiteral("c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3"); // holds a tool part

} // namespace

// Registers Op so it can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Op)

class TestAPIClient : public QObject {
    Q_OBJECT
private:
    // One service for the whole test case, started in initTestCase and stopped in cleanupTestCase;
    // init resets it between tests.
    dev::DevService m_service;
    QString m_token; // an access token the service accepts

    // The requests the service logged for the method and path an operation uses, on the demo
    // conversation unless another id is given.
    std::vector<dev::LoggedRequest> logged(Op op, const QString& id = kDemoId) const {
        const auto [method, path] = routeOf(op, id);
        return m_service.requests(method, path);
    }

    // Puts a conversation with one user message straight into the service's state under the given
    // id, so operations on odd ids have something to find.
    void addConversation(const QString& id) {
        m_service.withState([&id](dev::DevState& s) {
            dev::DevConversation c;
            c.id = id;
            c.title = QStringLiteral("Odd id");
            c.createdAt = QStringLiteral("2025-01-01T00:00:00Z");
            c.messages =
                QJsonArray{QJsonObject{{"id", "m1"},
                                       {"role", "user"},
                                       {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", "hi"}}}}}};
            s.conversations.push_back(c);
        });
    }

    // Reads the service state directly instead of sending a request, so the check adds nothing to
    // the request log.
    bool hasConversation(const QString& id) {
        return m_service.withState([&id](dev::DevState& s) {
            return std::any_of(s.conversations.begin(), s.conversations.end(),
                               [&id](const dev::DevConversation& c) { return c.id == id; });
        });
    }

private slots:
    void initTestCase() {
        // Port 0 lets the service pick a free port; start returns the one it took.
        const int port = m_service.start(0);
        QVERIFY(port > 0);
        // The base URL is fixed on first use: set it before any request.
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(m_service.baseUrl()));
        // Confirms that the base URL in use came from the variable just set.
        QCOMPARE(apiBaseURL().port(), port);
    }

    // Tokens are issued before the log is cleared, so only each test's own requests are in the
    // log.
    void init() {
        m_service.clearScripts();
        m_service.resetState();
        m_token = QString::fromStdString(m_service.issueTokens().first);
        m_service.clearLog();
        // Generous limits by default; the timeout tests lower them and rely on this to restore
        // them for the next test.
        HTTP::setTimeoutMs(60'000);
        HTTP::setOverallTimeoutMs(120'000);
    }

    void cleanupTestCase() {
        // Drops pooled connections to the service before it stops.
        HTTP::manager().clearConnectionCache();
        m_service.stop();
    }

    void headerRules_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("hasBody");
        QTest::addColumn<QString>("contentType"); // empty: none given
        QTest::addColumn<bool>("expectAuthorization");
        QTest::addColumn<QString>("authorization");
        QTest::addColumn<QString>("expectedContentType"); // empty: no header

        QTest::newRow("no token, no body") << "GET" << false << "" << false << "" << false << ""
                                           << "";
        QTest::newRow("token") << "GET" << true << "tok-1" << false << "" << true << "Bearer tok-1"
                               << "";
        // The service's parser trims the blank after "Bearer": the header is still sent.
        QTest::newRow("empty token still sends Bearer")
            << "GET" << true << "" << false << "" << true << "Bearer"
            << "";
        // A body with no given type is sent as application/json, a given type is used as is, and
        // without a body no Content-Type header goes out at all, even when a type was given.
        QTest::newRow("body defaults to JSON") << "POST" << true << "t" << true << "" << true << "Bearer t"
                                               << "application/json";
        QTest::newRow("body with its own type") << "PUT" << false << "" << true << "text/plain" << false << ""
                                                << "text/plain";
        QTest::newRow("type without body is not sent")
            << "DELETE" << true << "t" << false << "text/plain" << true << "Bearer t"
            << "";
    }
    // Calls perform directly against a scripted 200 on /v1/probe and inspects the one logged
    // request; the refresh count stays 0 because nothing answered 401.
    void headerRules() {
        QFETCH(QString, method);
        QFETCH(bool, hasToken);
        QFETCH(QString, token);
        QFETCH(bool, hasBody);
        QFETCH(QString, contentType);
        QFETCH(bool, expectAuthorization);
        QFETCH(QString, authorization);
        QFETCH(QString, expectedContentType);

        m_service.script(method.toStdString(), "/v1/probe", answer(200, "{}"));
        ScriptedAuth auth;
        APIClient api(&auth);
        // An absent token sends no Authorization header, while an empty one still does.
        api.setAccessToken(hasToken ? std::optional(token) : std::nullopt);
        const HTTPResponse response =
            runTask(api.perform(method, "/v1/probe", hasBody ? std::optional<QByteArray>("{}") : std::nullopt,
                                contentType.isEmpty() ? std::nullopt : std::optional(contentType)));
        QCOMPARE(response.status, 200);

        const auto requests = m_service.requests(method.toStdString(), "/v1/probe");
        QCOMPARE(requests.size(), size_t(1));
        const auto& request = requests.front();
        QCOMPARE(request.hasHeader("Authorization"), expectAuthorization);
        QCOMPARE(QString::fromStdString(request.header("Authorization")), authorization);
        QCOMPARE(request.hasHeader("Content-Type"), !expectedContentType.isEmpty());
        QCOMPARE(QString::fromStdString(request.header("Content-Type")), expectedContentType);
        QCOMPARE(auth.calls, 0);
    }

    // Rows give the raw error body, the body APIError keeps and its description: a blank body
    // keeps an empty body and the short description, undecodable UTF-8 and the literal text <no
    // body> both give <no body> and the short form, and other text is trimmed and follows a colon.
    void apiError_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("description");
        QTest::newRow("blanks and newlines") << 500 << QByteArray("  \n\t \r\n") << ""
                                             << "Request failed (HTTP 500)";
        QTest::newRow("empty") << 503 << QByteArray() << ""
                               << "Request failed (HTTP 503)";
        QTest::newRow("not UTF-8") << 502 << QByteArray("\xff\xfe\xfd") << "<no body>"
                                   << "Request failed (HTTP 502)";
        QTest::newRow("cut UTF-8 sequence") << 500 << QByteArray("abc\xc3") << "<no body>"
                                            << "Request failed (HTTP 500)";
        QTest::newRow("the text <no body>") << 409 << QByteArray("<no body>") << "<no body>"
                                            << "Request failed (HTTP 409)";
        QTest::newRow("long form") << 404 << QByteArray("Not found") << "Not found"
                                   << "Request failed (HTTP 404): Not found";
        QTest::newRow("trimmed JSON")
            << 400 << QByteArray("\n  {\"error\":\"bad\"}  \n") << R"({"error":"bad"})"
            << R"(Request failed (HTTP 400): {"error":"bad"})";
        QTest::newRow("400 is an answer, not a transport failure")
            << 400 << QByteArray("Bad request") << "Bad request"
            << "Request failed (HTTP 400): Bad request";
        QTest::newRow("418") << 418 << QByteArray("teapot") << "teapot"
                             << "Request failed (HTTP 418): teapot";
        QTest::newRow("407") << 407 << QByteArray("proxy") << "proxy"
                             << "Request failed (HTTP 407): proxy";
        QTest::newRow("non-ASCII and a placeholder kept") << 422 << QByteArray("Caf\xc3\xa9 %1") << "Café %1"
                                                          << "Request failed (HTTP 422): Café %1";
        // A megabyte of error page: the description starts as it would, the rest is not kept.
        const QByteArray page = "  <html>" + QByteArray(1024 * 1024, 'x') + "</html>\n";
        // The kept text is kMaxBodyLength characters in all: <html> takes 6 and the ellipsis 1, so
        // kMaxBodyLength − 7 x characters fit between; the leading blanks are trimmed first.
        const QString kept =
            QStringLiteral("<html>") + QString(APIError::kMaxBodyLength - 7, 'x') + QChar(0x2026);
        QTest::newRow("1 MB body bounded")
            << 502 << page << kept << QStringLiteral("Request failed (HTTP 502): ") + kept;
        // A cut never leaves half of a surrogate pair.
        const QByteArray emoji =
            QByteArray(APIError::kMaxBodyLength - 2, 'y') + QByteArray("\xf0\x9f\x98\x80zz");
        // kMaxBodyLength − 2 y's, the emoji's two UTF-16 units and zz run past the limit; keeping
        // kMaxBodyLength − 1 characters before the ellipsis would end on the high surrogate, so
        // the cut moves back before the pair and the result is one character shorter.
        QTest::newRow("cut before a surrogate pair")
            << 500 << emoji << QString(APIError::kMaxBodyLength - 2, 'y') + QChar(0x2026)
            << QStringLiteral("Request failed (HTTP 500): ") + QString(APIError::kMaxBodyLength - 2, 'y') +
                   QChar(0x2026);
    }
    // Scripts a text/plain answer; send throws APIError for the status, and the test compares its
    // status, kept body and description.
    void apiError() {
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, body);
        QFETCH(QString, description);

        m_service.script("GET", "/v1/fails", answer(status, bytes, "text/plain"));
        ScriptedAuth auth;
        APIClient api(&auth);
        try {
            runTask(api.send("GET", "/v1/fails"));
            QFAIL("expected APIError");
        } catch (const APIError& e) {
            QCOMPARE(e.status(), qint64(status));
            QCOMPARE(e.body(), body);
            QCOMPARE(e.description(), description);
        }
    }

    // encodePathSegment escapes whatever could end or change a segment (slash, blank, ?, #, %, ;,
    // brackets, quotes) and writes non-ASCII as UTF-8 bytes, while the marks in kept marks stay as
    // they are.
    void pathSegments_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::newRow("plain") << "c_123"
                               << "c_123";
        QTest::newRow("slash escaped") << "a/b"
                                       << "a%2Fb";
        QTest::newRow("blank") << "a b"
                               << "a%20b";
        QTest::newRow("query, fragment, percent, semicolon") << "?#%;"
                                                             << "%3F%23%25%3B";
        QTest::newRow("kept marks") << "@!$&'()*+,-.:=_~"
                                    << "@!$&'()*+,-.:=_~";
        QTest::newRow("brackets and quotes") << "[\"x\"]"
                                             << "%5B%22x%22%5D";
        QTest::newRow("non-ASCII as UTF-8") << "é😀"
                                            << "%C3%A9%F0%9F%98%80";
        // With slashes escaped ../../x cannot climb out of the path, and in %2E%2E the % is
        // escaped so it stays literal text instead of turning into dots.
        QTest::newRow("dot segments cannot form") << "../../x"
                                                  << "..%2F..%2Fx";
        QTest::newRow("three dots is a name") << "..."
                                              << "...";
        QTest::newRow("encoded dots stay text") << "%2E%2E"
                                                << "%252E%252E";
    }
    void pathSegments() {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        QCOMPARE(APIClient::encodePathSegment(id), segment);
        QCOMPARE(APIClient::workspacePath(id), "/v1/workspaces/" + segment);
    }

    void refusedIds_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<Op>("op");
        // Empty, dot and dot-dot ids for each of the three conversation operations: 9 rows.
        for (const QString id : {"", ".", ".."}) {
            for (const auto& [name, op] :
                 {std::pair{"messages", Op::Messages}, {"rename", Op::Rename}, {"delete", Op::Delete}}) {
                QTest::addRow("%s '%s'", name, qPrintable(id)) << id << op;
            }
        }
    }
    // A refused id fails before anything is sent: BadURL from the operation, a thrown URLError
    // from workspacePath, and an empty request log.
    void refusedIds() {
        QFETCH(QString, id);
        QFETCH(Op, op);
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);
        QCOMPARE(outcome([&] { run(api, op, id); }), QString("URLError BadURL"));
        QVERIFY_THROWS_EXCEPTION(URLError, APIClient::workspacePath(id));
        QCOMPARE(m_service.requests().size(), size_t(0));
    }

    // Ids reach the service as one raw segment, and the service finds the conversation by it.
    void idsTravelAsOneSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::newRow("slash and blank") << "a/b c"
                                         << "a%2Fb%20c";
        QTest::newRow("dot segments") << "../../x"
                                      << "..%2F..%2Fx";
        QTest::newRow("query marks") << "é?#"
                                     << "%C3%A9%3F%23";
    }
    // Adds the odd-id conversation, then reads its messages, renames and deletes it; the logged
    // targets hold the escaped segment, and the conversation is gone, so the service turned the
    // segment back into the same id.
    void idsTravelAsOneSegment() {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        addConversation(id);
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);

        // One message back means the service found the added conversation by the segment it
        // received.
        const auto messages = runTask(api.fetchConversationMessages(id));
        QCOMPARE(messages.size(), 1);
        runTask(api.renameConversation(id, "Renamed"));
        runTask(api.deleteConversation(id));
        QVERIFY(!hasConversation(id));

        const auto requests = m_service.requests();
        QCOMPARE(requests.size(), size_t(3));
        const std::string path = "/v1/conversations/" + segment.toStdString();
        QCOMPARE(requests[0].target, path + "/messages");
        QCOMPARE(requests[1].method, std::string("PATCH"));
        QCOMPARE(requests[1].target, path);
        QCOMPARE(requests[2].method, std::string("DELETE"));
        QCOMPARE(requests[2].target, path);
    }

    void refreshOnceAndResend_data() {
        QTest::addColumn<bool>("hasToken");
        QTest::newRow("stale token") << true;
        QTest::newRow("no token") << false;
    }
    // The first request goes out stale or with no token and gets 401; the client refreshes once,
    // stores the new token and resends with it, so the service logs exactly two requests.
    void refreshOnceAndResend() {
        QFETCH(bool, hasToken);
        ScriptedAuth auth;
        auth.next = [this] {
            return tokensWithAccess(QString::fromStdString(m_service.issueTokens().first));
        };
        APIClient api(&auth);
        api.setAccessToken(hasToken ? std::optional<QString>("stale") : std::nullopt);

        const Me me = runTask(api.fetchMe());
        QCOMPARE(me.userId, QString("usr_1"));
        QCOMPARE(auth.calls, 1);
        const auto requests = m_service.requests("GET", "/v1/me");
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[0].hasHeader("Authorization"), hasToken);
        QVERIFY(api.accessToken().has_value());
        QVERIFY(*api.accessToken() != "stale");
        QCOMPARE(QString::fromStdString(requests[1].header("Authorization")), "Bearer " + *api.accessToken());
    }

    // The resend after a refresh carries the PATCH body and its JSON content type again, not only
    // the new header.
    void refreshedBodyIsSentAgain() {
        ScriptedAuth auth;
        auth.next = [this] {
            return tokensWithAccess(QString::fromStdString(m_service.issueTokens().first));
        };
        APIClient api(&auth);
        api.setAccessToken("stale");
        runTask(api.renameConversation(kDemoId, "After refresh"));
        const auto requests = logged(Op::Rename);
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[1].body, std::string(R"({"title":"After refresh"})"));
        QCOMPARE(requests[1].header("Content-Type"), std::string("application/json"));
    }

    // After a 401 the refresh either yields a token the service refuses again or fails.
    void unauthorizedAfterRefresh_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("refreshFails");
        QTest::addColumn<QString>("expected");
        // Each layer reports the second 401 its own way: send, get and delete throw APIError,
        // fetch tries to decode the error body as a Me, and messages and rename see an unexpected
        // status as BadServerResponse. A refresh that throws passes its session-expired error on,
        // and nothing is resent.
        QTest::newRow("send: second 401 as APIError") << Op::Send << false << "APIError 401";
        QTest::newRow("get: second 401 as APIError") << Op::Get << false << "APIError 401";
        QTest::newRow("fetch: body is not a Me") << Op::Fetch << false << "DecodingError";
        QTest::newRow("messages: bad server response")
            << Op::Messages << false << "URLError BadServerResponse";
        QTest::newRow("rename: bad server response") << Op::Rename << false << "URLError BadServerResponse";
        QTest::newRow("delete: second 401 as APIError") << Op::Delete << false << "APIError 401";
        QTest::newRow("send: refresh fails") << Op::Send << true << "sessionExpired";
        QTest::newRow("fetch: refresh fails") << Op::Fetch << true << "sessionExpired";
        QTest::newRow("rename: refresh fails") << Op::Rename << true << "sessionExpired";
    }
    void unauthorizedAfterRefresh() {
        QFETCH(Op, op);
        QFETCH(bool, refreshFails);
        QFETCH(QString, expected);
        ScriptedAuth auth;
        auth.next = [refreshFails]() -> Tokens {
            if (refreshFails) {
                throw AuthError::sessionExpired();
            }
            return tokensWithAccess("still-refused");
        };
        APIClient api(&auth);
        api.setAccessToken("stale");

        // Either way one refresh is tried; a failed one leaves the stale token in place, and the
        // demo conversation survives, so neither rename nor delete went through.
        QCOMPARE(outcome([&] { run(api, op, kDemoId); }), expected);
        QCOMPARE(auth.calls, 1);
        const auto requests = logged(op);
        QCOMPARE(requests.size(), size_t(refreshFails ? 1 : 2));
        QCOMPARE(api.accessToken(), std::optional<QString>(refreshFails ? "stale" : "still-refused"));
        if (!refreshFails) {
            QCOMPARE(requests[1].header("Authorization"), std::string("Bearer still-refused"));
        }
        QVERIFY(hasConversation(kDemoId));
    }

    // No token is set, so the first request gets 401; after the refresh, the second 401's body is
    // what the APIError description shows.
    void secondUnauthorizedBodyReachesAPIError() {
        ScriptedAuth auth;
        auth.next = [] { return tokensWithAccess("still-refused"); };
        APIClient api(&auth);
        try {
            runTask(api.send("GET", "/v1/me"));
            QFAIL("expected APIError");
        } catch (const APIError& e) {
            QCOMPARE(e.description(), QString(R"(Request failed (HTTP 401): {"error":"unauthorized"})"));
        }
    }

    // Requests that carried the same expired token renew it once: a 401 that comes while the
    // refresh runs waits for it, one that comes after it is resent with the new token. A refused
    // refresh fails each of them alike.
    void aBurstOf401sRefreshesOnce_data() {
        QTest::addColumn<bool>("refreshRefused");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the refresh succeeds") << false << "ok";
        QTest::newRow("the refresh is refused") << true << "sessionExpired";
    }
    void aBurstOf401sRefreshesOnce() {
        QFETCH(bool, refreshRefused);
        QFETCH(QString, expected);
        // The real AuthClient over a memory store, so the refresh really posts to the token
        // endpoint; a refresh token the service never issued makes it refused.
        auto store = std::make_shared<test::MemoryTokenStore>();
        store->setValue(AuthClient::refreshTokenAccount(),
                        refreshRefused ? QStringLiteral("rt_unknown")
                                       : QString::fromStdString(m_service.issueTokens().second));
        AuthClient auth(store);
        APIClient api(&auth);
        api.setAccessToken("stale");
        // The list's 401 is held until the refresh is over.
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse late = answer(401, R"({"error":"unauthorized"})");
        // times = 1 limits the scripted 401 to the first list request, so the resend after the
        // refresh gets the service's normal answer.
        late.times = 1;
        late.gate = gate;
        m_service.script("GET", "/v1/conversations", late);
        // Opens the gate even if the test ends early, so no held request outlives it.
        const auto release = qScopeGuard([&gate] { gate->open(); });

        // All three calls are started before any is awaited, each with the stale token.
        auto me = api.send("GET", "/v1/me");
        auto meAgain = api.fetchMe();
        auto list = api.listConversations(std::nullopt, 5);
        QCOMPARE(outcome([&] { runTask(std::move(me)); }), expected);
        QCOMPARE(outcome([&] { (void)runTask(std::move(meAgain)); }), expected);
        // The list's 401 is let through only after both /v1/me calls have ended, so it arrives
        // after the refresh and is resent with the new token.
        gate->open();
        QCOMPARE(outcome([&] { (void)runTask(std::move(list)); }), expected);

        // However the 401s fall, the token endpoint is hit once.
        QCOMPARE(m_service.requests("POST", "/auth/oauth2/token").size(), size_t(1));
        if (!refreshRefused) {
            const auto lists = m_service.requests("GET", "/v1/conversations");
            QCOMPARE(lists.size(), size_t(2));
            QCOMPARE(QString::fromStdString(lists[1].header("Authorization")),
                     "Bearer " + *api.accessToken());
        }
    }

    // A token the refresh has just brought that the service refuses all the same is not replaced
    // again while it lasts: a screen of requests that all get 401 rotates the session once. Once
    // the service has taken it, a 401 means it ran out.
    void aRefusedNewTokenIsNotRenewedAgain_data() {
        QTest::addColumn<qint64>("lifetime");
        QTest::addColumn<int>("refreshes"); // before the token is taken
        QTest::newRow("an hour") << qint64(3600) << 1;
        QTest::newRow("no lifetime") << qint64(0) << 3;
    }
    // Every /v1/me answer is a scripted 401. With a one-hour lifetime the first refresh's token is
    // kept through the next two 401s: 1 refresh, 4 requests. With lifetime 0 each call refreshes:
    // 3 refreshes, 6 requests.
    void aRefusedNewTokenIsNotRenewedAgain() {
        QFETCH(qint64, lifetime);
        QFETCH(int, refreshes);
        ScriptedAuth auth;
        auth.next = [this, lifetime] {
            Tokens tokens = tokensWithAccess(QString::fromStdString(m_service.issueTokens().first));
            tokens.expiresIn = lifetime;
            return tokens;
        };
        APIClient api(&auth);
        api.setAccessToken("stale");
        m_service.script("GET", "/v1/me", answer(401, R"({"error":"unauthorized"})"));

        for (int i = 0; i < 3; ++i) {
            QCOMPARE(outcome([&] { run(api, Op::Send); }), QString("APIError 401"));
        }
        QCOMPARE(auth.calls, refreshes);
        QCOMPARE(m_service.requests("GET", "/v1/me").size(), size_t(3 + refreshes));

        (void)runTask(api.listConversations(std::nullopt, 5));
        QCOMPARE(outcome([&] { run(api, Op::Send); }), QString("APIError 401"));
        QCOMPARE(auth.calls, refreshes + 1);
    }

    // Each layer's own status rule, on scripted answers.
    void statusRules_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray me = R"({"user_id":"u","workspaces":[],"user":{}})";
        // Messages takes only 200 (201 is BadServerResponse) and needs a list; rename takes any
        // 2xx; fetch decodes a Me whatever the status, while get checks the status before
        // decoding.
        QTest::newRow("messages 200") << Op::Messages << 200 << QByteArray("[]") << "ok";
        QTest::newRow("messages 201")
            << Op::Messages << 201 << QByteArray("[]") << "URLError BadServerResponse";
        QTest::newRow("messages 404") << Op::Messages << 404 << QByteArray("[]") << "APIError 404";
        QTest::newRow("messages 200, not a list")
            << Op::Messages << 200 << QByteArray("{}") << "DecodingError";
        QTest::newRow("rename 204") << Op::Rename << 204 << QByteArray() << "ok";
        QTest::newRow("rename 299") << Op::Rename << 299 << QByteArray("x") << "ok";
        QTest::newRow("rename 400") << Op::Rename << 400 << QByteArray("bad") << "URLError BadServerResponse";
        QTest::newRow("delete 204") << Op::Delete << 204 << QByteArray() << "ok";
        QTest::newRow("delete 404") << Op::Delete << 404 << QByteArray("Not found") << "APIError 404";
        QTest::newRow("me 500 with HTML")
            << Op::Fetch << 500 << QByteArray("<html><body>Oops</body></html>") << "DecodingError";
        QTest::newRow("fetch reads a Me whatever the status") << Op::Fetch << 500 << me << "ok";
        QTest::newRow("get checks the status first") << Op::Get << 500 << me << "APIError 500";
        QTest::newRow("get 200") << Op::Get << 200 << me << "ok";
    }
    void statusRules() {
        QFETCH(Op, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The scripted answer stands in for the service's own route, and exactly one request is
        // sent: no refresh or resend follows a status other than 401.
        const auto [method, path] = routeOf(op, kDemoId);
        m_service.script(method, path, answer(status, body));
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);
        QCOMPARE(outcome([&] { run(api, op, kDemoId); }), expected);
        QCOMPARE(m_service.requests(method, path).size(), size_t(1));
    }

    void listQuery_data() {
        QTest::addColumn<bool>("hasChannel");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("count");
        // The limit always goes into the query and the channel only when given; the counts show
        // five chat_ui conversations in the demo state and none on another channel.
        QTest::newRow("no channel") << false << "" << 50 << "/v1/conversations?limit=50" << 5;
        QTest::newRow("chat channel")
            << true << "chat_ui" << 50 << "/v1/conversations?limit=50&channel=chat_ui" << 5;
        QTest::newRow("limit applied")
            << true << "chat_ui" << 2 << "/v1/conversations?limit=2&channel=chat_ui" << 2;
        QTest::newRow("other channel")
            << true << "slack" << 50 << "/v1/conversations?limit=50&channel=slack" << 0;
    }
    void listQuery() {
        QFETCH(bool, hasChannel);
        QFETCH(QString, channel);
        QFETCH(int, limit);
        QFETCH(QString, target);
        QFETCH(int, count);
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);
        const auto list =
            runTask(api.listConversations(hasChannel ? std::optional(channel) : std::nullopt, limit));
        QCOMPARE(list.size(), count);
        // The list must come back newest first by createdAt.
        for (qsizetype i = 1; i < list.size(); ++i) {
            QVERIFY2(list[i - 1].createdAt > list[i].createdAt, "newest first");
        }
        const auto requests = m_service.requests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(QString::fromStdString(requests.front().target), target);
    }

    // Works on the service's seeded demo state: reads the demo conversation's two messages,
    // renames it, sees the new title in the list, deletes it, then gets 404 from both messages and
    // a second delete.
    void conversationLifecycle() {
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);

        const auto messages = runTask(api.fetchConversationMessages(kDemoId));
        QCOMPARE(messages.size(), 2);
        const StoredPart& tool = messages[1].parts[0];
        QCOMPARE(tool.type, QString("dynamic-tool"));
        QCOMPARE(tool.toolName, std::optional<QString>("web_search"));
        QVERIFY(tool.input &&
                tool.input->displayText().contains("\"query\": \"Lisbon weather forecast weekend\""));

        runTask(api.renameConversation(kDemoId, "Lisbon trip"));
        QCOMPARE(logged(Op::Rename).front().body, std::string(R"({"title":"Lisbon trip"})"));
        auto list = runTask(api.listConversations(QString("chat_ui"), 50));
        const auto renamed =
            std::find_if(list.begin(), list.end(), [](const auto& c) { return c.id == kDemoId; });
        QVERIFY(renamed != list.end());
        QCOMPARE(renamed->title, std::optional<QString>("Lisbon trip"));
        QCOMPARE(renamed->messageCount, qint64(2));

        runTask(api.deleteConversation(kDemoId));
        list = runTask(api.listConversations(QString("chat_ui"), 50));
        // Four of the five seeded chat conversations remain.
        QCOMPARE(list.size(), 4);
        QCOMPARE(outcome([&] { run(api, Op::Messages, kDemoId); }), QString("APIError 404"));
        QCOMPARE(outcome([&] { run(api, Op::Delete, kDemoId); }), QString("APIError 404"));
    }

    void switchWorkspace() {
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);

        const Me before = runTask(api.fetchMe());
        QCOMPARE(before.workspaceId, std::optional<QString>("ws_1"));
        QCOMPARE(before.workspaces.size(), 2);
        m_service.clearLog();

        // switchWorkspace posts the id as JSON and then reads /v1/me again, so the Me it returns
        // already shows the switch; the cleared log holds just these two requests.
        const Me after = runTask(api.switchWorkspace("ws_2"));
        QCOMPARE(after.workspaceId, std::optional<QString>("ws_2"));
        const auto requests = m_service.requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[0].target, std::string("/v1/workspaces/switch"));
        QCOMPARE(requests[0].body, std::string(R"({"workspace_id":"ws_2"})"));
        QCOMPARE(requests[0].header("Content-Type"), std::string("application/json"));
        QCOMPARE(requests[1].target, std::string("/v1/me"));
    }

    // A refused switch throws before the follow-up /v1/me, and the service's current workspace
    // stays ws_1.
    void failedSwitchDoesNotReadMe() {
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);
        QCOMPARE(outcome([&] { runTask(api.switchWorkspace("ws_unknown")); }), QString("APIError 404"));
        QCOMPARE(m_service.requests().size(), size_t(1));
        QCOMPARE(m_service.withState([](dev::DevState& s) { return s.me.value("workspace_id").toString(); }),
                 QString("ws_1"));
    }

    // A body is taken piece by piece as it arrives and joined at the end (a long one on a
    // worker): it must come out as it was sent, whatever its pieces.
    void bodyArrivesWhole_data() {
        QTest::addColumn<int>("pieceBytes");
        QTest::addColumn<int>("pieces");
        QTest::newRow("one piece") << 1000 << 1;
        QTest::newRow("short, in pieces") << 1000 << 8;
        QTest::newRow("several megabytes, in pieces") << 700 * 1024 << 6;
    }
    // The answer goes out as separate chunks 20 ms apart, so the client gets it in pieces; the
    // last row sends six pieces of 700 KB.
    void bodyArrivesWhole() {
        QFETCH(int, pieceBytes);
        QFETCH(int, pieces);
        dev::ScriptedResponse r = answer(200, "", "application/octet-stream");
        QByteArray sent;
        for (int i = 0; i < pieces; ++i) {
            QByteArray piece(pieceBytes, char('a' + i));
            // Every piece differs throughout, so that one out of place or cut short shows.
            for (int j = 0; j < pieceBytes; j += 97) {
                // For example, in piece 1 byte 0 becomes '1' and byte 97 becomes '8'.
                piece[j] = char('0' + (i + j) % 10);
            }
            r.chunks.push_back(piece.toStdString());
            sent += piece;
        }
        r.chunkPauseMs = 20;
        m_service.script("GET", "/v1/me", r);
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);
        const QByteArray received = runTask(api.send("GET", "/v1/me"));
        QCOMPARE(received.size(), sent.size());
        QVERIFY(received == sent);
    }

    // Decoding a list of a few hundred records (a 1,000-message conversation's 190 KB) took a
    // whole frame and more on the GUI thread: answers of more than a few dozen kilobytes decode
    // on a worker, whichever way they are read.
    void answersOfTensOfKilobytesDecodeOffTheGUIThread_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("asList");
        QTest::newRow("50 KB, a record") << 500 << false;
        QTest::newRow("50 KB, a list") << 500 << true;
        QTest::newRow("1 MB, a list") << 10000 << true;
    }
    void answersOfTensOfKilobytesDecodeOffTheGUIThread() {
        QFETCH(int, records);
        QFETCH(bool, asList);
        // Probe reads nothing from the record and keeps only the thread its decode ran on, so each
        // decoded element tells where decoding happened.
        struct Probe {
            static Probe decode(const JSONReader&) { return Probe{QThread::currentThread()}; }
            QThread* thread = nullptr;
        };
        QJsonArray list;
        for (int i = 0; i < records; ++i) {
            // Each record holds a 90-letter note, about 100 bytes with its key, so 500 records
            // come to about 50 KB and 10000 to about 1 MB.
            list.append(QJsonObject{{QStringLiteral("note"), QString(90, QLatin1Char('a' + i % 26))}});
        }
        const QByteArray body = asList ? QJsonDocument(list).toJson(QJsonDocument::Compact)
                                       : QJsonDocument(QJsonObject{{QStringLiteral("notes"), list}})
                                             .toJson(QJsonDocument::Compact);
        QVERIFY(body.size() >= 48 * 1024);
        m_service.script("GET", "/v1/probe", answer(200, body));
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);
        QList<QThread*> decodedOn;
        // Both getList and get must decode on a thread other than the test's own.
        if (asList) {
            for (const Probe& probe : runTask(api.getList<Probe>("/v1/probe"))) {
                decodedOn << probe.thread;
            }
        } else {
            decodedOn << runTask(api.get<Probe>("/v1/probe")).thread;
        }
        QVERIFY(!decodedOn.isEmpty());
        for (QThread* thread : std::as_const(decodedOn)) {
            QVERIFY(thread);
            QVERIFY(thread != QThread::currentThread());
        }
    }

    // stall keeps the request unanswered; the token is cancelled only once the log shows the
    // request arrived, and the awaited task then ends as Cancelled.
    void cancelAbortsTheRequestInFlight() {
        ScriptedAuth auth;
        APIClient api(&auth);
        api.setAccessToken(m_token);
        // Cancelled once the service holds it, so the aborted request cannot land in the
        // request log of a later test.
        dev::ScriptedResponse held = answer(200, "{}");
        held.stall = true;
        m_service.script("GET", "/v1/me", held);
        CancelToken cancel;
        auto task = api.fetchMe(cancel);
        QTRY_COMPARE(m_service.requests().size(), size_t(1));
        cancel.cancel();
        QCOMPARE(outcome([&] { runTask(std::move(task)); }), QString("URLError Cancelled"));
    }

    void answerAfterTheClientIsGoneEndsAsCancelled() {
        ScriptedAuth auth;
        dev::ScriptedResponse held = answer(200, "{}");
        auto gate = std::make_shared<dev::Gate>();
        held.gate = gate;
        m_service.script("GET", "/v1/me", held);
        auto* api = new APIClient(&auth);
        api->setAccessToken(m_token);
        auto task = api->fetchMe();
        // QTRY_COMPARE runs the event loop until the service holds the request at the gate, so the
        // client is deleted while its request is in flight.
        QTRY_COMPARE(gate->waiting(), 1);
        delete api;
        gate->open();
        QCOMPARE(outcome([&] { runTask(std::move(task)); }), QString("URLError Cancelled"));
    }

    // A token already cancelled stops the call before anything is sent.
    void cancelledTokenSendsNothing() {
        ScriptedAuth auth;
        APIClient api(&auth);
        CancelToken cancel;
        cancel.cancel();
        QCOMPARE(outcome([&] { run(api, Op::Send, {}, cancel); }), QString("URLError Cancelled"));
        QCOMPARE(m_service.requests().size(), size_t(0));
    }

    void cancelDuringRefreshSkipsTheResend() {
        ScriptedAuth auth;
        CancelToken cancel;
        // The refresh cancels the caller's token itself, so the cancellation lands between the 401
        // and the resend.
        auth.next = [this, cancel] {
            cancel.cancel();
            return tokensWithAccess(QString::fromStdString(m_service.issueTokens().first));
        };
        APIClient api(&auth);
        api.setAccessToken("stale");
        QCOMPARE(outcome([&] { run(api, Op::Fetch, {}, cancel); }), QString("URLError Cancelled"));
        // The refreshed token is kept: the session moved on even though this caller left.
        QVERIFY(api.accessToken() != std::optional<QString>("stale"));
        // Only this test's first request went out; an aborted request of an earlier test may
        // still reach the service late, so count by token.
        const std::string fresh = "Bearer " + api.accessToken()->toStdString();
        // No request with the fresh token shows the resend never went out, and exactly one stale
        // request shows this test sent only its first.
        size_t stale = 0;
        for (const auto& r : m_service.requests()) {
            QVERIFY(r.header("Authorization") != fresh);
            stale += r.header("Authorization") == "Bearer stale" ? 1 : 0;
        }
        QCOMPARE(stale, size_t(1));
    }

    // With a 100 ms timeout and the answer held at the gate, fetch ends as TimedOut, and no
    // refresh is tried since no 401 came; the gate is opened afterwards so the service can finish
    // the held request.
    void timeoutIsATransportError() {
        HTTP::setTimeoutMs(100);
        // Held until the client has given up.
        dev::ScriptedResponse held = answer(200, "{}");
        auto gate = std::make_shared<dev::Gate>();
        held.gate = gate;
        m_service.script("GET", "/v1/me", held);
        ScriptedAuth auth;
        APIClient api(&auth);
        QCOMPARE(outcome([&] { run(api, Op::Fetch); }), QString("URLError TimedOut"));
        gate->open();
        QCOMPARE(auth.calls, 0);
    }

    // A body that keeps trickling in is never silent for long, yet the request still ends.
    void trickledAnswerTimesOut() {
        // Forty single blanks 50 ms apart take about two seconds, far past the 300 ms overall
        // limit, while no pause comes near the 60 s limit set in init.
        HTTP::setOverallTimeoutMs(300);
        dev::ScriptedResponse trickle = answer(200, "");
        trickle.chunks = std::vector<std::string>(40, " ");
        trickle.chunks.push_back("{}");
        trickle.chunkPauseMs = 50;
        m_service.script("GET", "/v1/me", trickle);
        ScriptedAuth auth;
        APIClient api(&auth);
        QCOMPARE(outcome([&] { run(api, Op::Send); }), QString("URLError TimedOut"));
        QCOMPARE(auth.calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestAPIClient)
#include "tst_apiclient.moc"
