/*
 * Exercises LoopbackServer, the local HTTP listener that receives the sign-in redirect, over real
 * TCP sockets on 127.0.0.1. exchange connects, sends the request pieces as separate writes and
 * collects every reply until the server closes. Between pieces it calls listenerCaughtUp, which
 * itself runs a one-piece exchange. checkAnswer compares a reply with the exact success or
 * not-found response, or checks the header shape and text of failure and refused pages. The slots
 * then check whether the server resolved, what waitForCallback returns, and how timeouts, expected
 * state and closing behave.
 */
#include "service/auth/LoopbackServer.h"

#include "support/TestSupport.h"

#include <QTcpSocket>
#include <QTest>

using namespace quelm;
using namespace std::chrono_literals;

namespace {

// This page is compared byte for byte with what the server sends, so any change to the server's
// page must be copied here.
const QByteArray kSuccessPage =
    "<!doctype html>\n"
    "<html lang=\"en\">\n"
    "<head><meta charset=\"utf-8\"><title>Signed in to quelm</title></head>\n"
    "<body style=\"font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',sans-serif;display:flex;"
    "min-height:100vh;margin:0;align-items:center;justify-content:center;background:#fafafa;color:#1a1a1a\">"
    "\n"
    "  <div style=\"text-align:center\">\n"
    "    <div style=\"font-size:44px;line-height:1\">\xE2\x9C\x93</div>\n"
    "    <h1 style=\"font-size:19px;font-weight:600;margin:14px 0 4px\">Signed in to quelm</h1>\n"
    "    <p style=\"color:#888;font-size:14px;margin:0\">You can close this tab and return to the app.</p>\n"
    "  </div>\n"
    "</body>\n"
    "</html>";

// The Content-Length here is a fixed number, so it must change together with the page.
const QByteArray kSuccessResponse = "HTTP/1.1 200 OK\r\n"
                                    "Content-Type: text/html; charset=utf-8\r\n"
                                    "Content-Length: 601\r\n"
                                    "Connection: close\r\n"
                                    "\r\n" +
                                    kSuccessPage;

// The not-found reply is matched exactly too, and listenerCaughtUp depends on it to recognise the
// answer to its own probe.
const QByteArray kNotFoundResponse = "HTTP/1.1 404 Not Found\r\n"
                                     "Content-Type: text/html; charset=utf-8\r\n"
                                     "Content-Length: 39\r\n"
                                     "Connection: close\r\n"
                                     "\r\n"
                                     "<!doctype html><title>Not found</title>";

// Refused: the failure page with status 400, for a request that is not this sign-in's.
enum class Answer { Success, Failure, Refused, NotFound };

// Declared ahead because exchange and listenerCaughtUp call each other.
bool listenerCaughtUp(quint16 port);

// Sends the pieces as separate writes and returns everything the listener answered
// before it closed the connection.
QByteArray exchange(quint16 port, const QList<QByteArray>& pieces) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Waits up to 5 seconds to connect. On failure it returns a marker string that can never equal
    // an expected reply, so checkAnswer reports a mismatch.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000)) {
        return "<no connection>";
    }
    QByteArray received;
    // Data arrives through the event loop that qWaitFor spins, and is appended to received as it
    // comes.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Before each piece after the first, a separate probe connection must get its 404. This
        // proves the listener has read the earlier pieces, so a split request really arrives in
        // more than one read.
        if (i > 0 && !listenerCaughtUp(port)) {
            // The listener takes in the first piece on its own before the next one is sent.
            return "<listener did not answer>";
        }
        socket.write(pieces.at(i));
        socket.flush();
    }
    // Waits up to 10 seconds for the server to close. That is longer than the 1500 ms connection
    // timeout the requests slot sets.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000)) {
        return "<still open>";
    }
    // Collects bytes still buffered that no readyRead delivered before the close.
    if (socket.isOpen()) {
        received += socket.readAll();
    }
    return received;
}

// The listener accepts connections in the order they come and reads each one as its data
// arrives, all on this thread: once a request on a connection of its own has been answered,
// it has accepted the earlier connections and taken in what they sent.
bool listenerCaughtUp(quint16 port) {
    // The probe asks for /favicon.ico, which never resolves the wait, so probing does not change a
    // test's outcome.
    return exchange(port, {"GET /favicon.ico HTTP/1.1\r\n\r\n"}) == kNotFoundResponse;
}

void checkAnswer(const QByteArray& received, Answer expected) {
    switch (expected) {
    case Answer::Success:
        QCOMPARE(received, kSuccessResponse);
        break;
    case Answer::NotFound:
        QCOMPARE(received, kNotFoundResponse);
        break;
    case Answer::Failure:
    case Answer::Refused: {
        // Failure and refused pages are checked by shape. The header block ends at the first blank
        // line, and its Content-Length must equal the body's actual size.
        const qsizetype split = received.indexOf("\r\n\r\n");
        QVERIFY(split > 0);
        const QByteArray body = received.mid(split + 4);
        // A failed sign-in such as access denied still answers 200 OK. Only a request refused for
        // its state gets 400.
        const QByteArray status = expected == Answer::Failure ? "200 OK" : "400 Bad Request";
        QCOMPARE(received.left(split + 4), "HTTP/1.1 " + status + "\r\n"
                                           "Content-Type: text/html; charset=utf-8\r\n"
                                           "Content-Length: " +
                                               QByteArray::number(body.size()) +
                                               "\r\n"
                                               "Connection: close\r\n\r\n");
        // The body must say the sign-in did not complete and must never show the success wording.
        QVERIFY(body.contains("Sign-in did not complete"));
        QVERIFY(!body.contains("Signed in"));
        break;
    }
    }
}

} // namespace

class TestLoopback : public QObject {
    Q_OBJECT
private slots:
    void requests_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<Answer>("answer");
        // The target the wait resolves with; empty: the wait goes on.
        QTest::addColumn<QString>("resolvedTarget");

        const QByteArray tail = " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
        QTest::newRow("callback with query") << QList<QByteArray>{"GET /callback?code=c1&state=s1" + tail}
                                             << Answer::Success << "/callback?code=c1&state=s1";
        QTest::newRow("site icon") << QList<QByteArray>{"GET /favicon.ico" + tail} << Answer::NotFound
                                   << QString();
        QTest::newRow("root") << QList<QByteArray>{"GET /" + tail} << Answer::NotFound << QString();
        // Malformed request lines get the 404 page and leave the wait running.
        QTest::newRow("empty request line") << QList<QByteArray>{"\r\n\r\n"} << Answer::NotFound << QString();
        QTest::newRow("single word") << QList<QByteArray>{"GET\r\n\r\n"} << Answer::NotFound << QString();
        // Runs of spaces between method, target and version are accepted.
        QTest::newRow("extra blanks")
            << QList<QByteArray>{"GET    /callback?code=c1&state=s1   HTTP/1.1\r\n\r\n"} << Answer::Success
            << "/callback?code=c1&state=s1";
        // The target is split across two reads, so the server must join them before parsing.
        QTest::newRow("split over two writes")
            << QList<QByteArray>{"GET /call", "back?code=c1&state=s1" + tail} << Answer::Success
            << "/callback?code=c1&state=s1";
        QTest::newRow("split inside the line break")
            << QList<QByteArray>{"GET /callback?code=c1&state=s1 HTTP/1.1\r", "\nHost: x\r\n\r\n"}
            << Answer::Success << "/callback?code=c1&state=s1";
        // A bare line feed ends the request line just as CRLF does.
        QTest::newRow("bare line feeds")
            << QList<QByteArray>{"GET /callback?code=c1&state=s1 HTTP/1.1\nHost: 127.0.0.1\n\n"}
            << Answer::Success << "/callback?code=c1&state=s1";
        // Only the request line matters: a line ended by a line feed, with no headers and no blank
        // line, still resolves the wait.
        QTest::newRow("bare line feed, nothing after it")
            << QList<QByteArray>{"GET /callback?code=c1&state=s1\n"} << Answer::Success
            << "/callback?code=c1&state=s1";
        QTest::newRow("bare line feed in a later write")
            << QList<QByteArray>{"GET /callback?code=c1&state=s1 HTTP/1.1", "\nHost: x\n\n"}
            << Answer::Success << "/callback?code=c1&state=s1";
        // The path only has to start with /callback, so /callbacks is accepted too.
        QTest::newRow("prefix only") << QList<QByteArray>{"GET /callbacks?code=c1" + tail} << Answer::Success
                                     << "/callbacks?code=c1";
        // Denied, an error next to a code, a missing or empty code, and no query all still resolve
        // the wait. Each is answered with the failure page, and the URL is handed to the caller.
        QTest::newRow("denied") << QList<QByteArray>{"GET /callback?error=access_denied&state=s1" + tail}
                                << Answer::Failure << "/callback?error=access_denied&state=s1";
        QTest::newRow("error next to a code") << QList<QByteArray>{"GET /callback?code=c1&error=x" + tail}
                                              << Answer::Failure << "/callback?code=c1&error=x";
        QTest::newRow("no code") << QList<QByteArray>{"GET /callback?state=s1" + tail} << Answer::Failure
                                 << "/callback?state=s1";
        QTest::newRow("empty code") << QList<QByteArray>{"GET /callback?code=&state=s1" + tail}
                                    << Answer::Failure << "/callback?code=&state=s1";
        QTest::newRow("no query") << QList<QByteArray>{"GET /callback" + tail} << Answer::Failure
                                  << "/callback";
        // A target that is not valid UTF-8 gets the 404 page and does not resolve the wait.
        QTest::newRow("not UTF-8") << QList<QByteArray>{"GET /callback?code=\xff" + tail} << Answer::NotFound
                                   << QString();
        // With no line end the request never completes, and the connection is answered with the
        // 404 page.
        QTest::newRow("line never ends")
            << QList<QByteArray>{"GET /callback?code=c1&state=s1"} << Answer::NotFound << QString();
        // A 17 KiB request line with no end is answered with the 404 page and does not resolve the
        // wait.
        QTest::newRow("line too long")
            << QList<QByteArray>{"GET /callback?code=" + QByteArray(17 * 1024, 'a')} << Answer::NotFound
            << QString();
    }
    void requests() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(Answer, answer);
        QFETCH(QString, resolvedTarget);

        LoopbackServer server;
        // 1500 ms lets the rows that never finish a line be closed well within exchange's
        // 10-second wait.
        server.setConnectionTimeout(1500ms);
        const quint16 port = server.start();
        QVERIFY(port != 0);
        QVERIFY(server.isListening());

        checkAnswer(exchange(port, pieces), answer);
        // Stops here after a failed comparison, because a QCOMPARE inside checkAnswer only returns
        // from checkAnswer, not from this slot.
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(server.isResolved(), !resolvedTarget.isEmpty());
        if (!resolvedTarget.isEmpty()) {
            const QUrl url = test::runTask(server.waitForCallback(1s));
            QCOMPARE(url.toString(QUrl::FullyEncoded),
                     QStringLiteral("http://127.0.0.1:%1").arg(port) + resolvedTarget);
        }
    }

    // %zz is an invalid percent escape. The browser still gets the failure page, and the wait then
    // fails with the error whose text mentions the callback port.
    void targetThatIsNotAURLEndsTheWaitWithNoPort() {
        LoopbackServer server;
        const quint16 port = server.start();
        checkAnswer(exchange(port, {"GET /callback?code=%zz HTTP/1.1\r\n\r\n"}), Answer::Failure);
        try {
            test::runTask(server.waitForCallback(1s));
            QFAIL("the wait should have failed");
        } catch (const LoopbackError& error) {
            QCOMPARE(error.description(), QStringLiteral("Could not open a local callback port."));
        }
    }

    // Nothing is sent. After 200 ms of silence the server closes the connection without writing
    // anything, and the wait stays unresolved.
    void idleConnectionIsClosedWithoutAnswer() {
        LoopbackServer server;
        server.setConnectionTimeout(200ms);
        const quint16 port = server.start();
        QCOMPARE(exchange(port, {}), QByteArray());
        QVERIFY(!server.isResolved());
    }

    // Both requests get the success page, but the wait returns only the first URL.
    void onlyTheFirstCallbackResolves() {
        LoopbackServer server;
        const quint16 port = server.start();
        checkAnswer(exchange(port, {"GET /callback?code=first HTTP/1.1\r\n\r\n"}), Answer::Success);
        checkAnswer(exchange(port, {"GET /callback?code=second HTTP/1.1\r\n\r\n"}), Answer::Success);
        const QUrl url = test::runTask(server.waitForCallback(1s));
        QCOMPARE(url.query(), QStringLiteral("code=first"));
    }

    // A callback that arrives before waitForCallback is kept and returned at once.
    void callbackWaitingForTheCallerIsKept() {
        LoopbackServer server;
        const quint16 port = server.start();
        checkAnswer(exchange(port, {"GET /callback?code=early HTTP/1.1\r\n\r\n"}), Answer::Success);
        // The wait starts only now, with a timeout that would otherwise fire at once.
        const QUrl url = test::runTask(server.waitForCallback(1ms));
        QCOMPARE(url.query(), QStringLiteral("code=early"));
    }

    void waitingWithoutARedirectTimesOut() {
        LoopbackServer server;
        server.start();
        try {
            test::runTask(server.waitForCallback(50ms));
            QFAIL("the wait should have timed out");
        } catch (const LoopbackError& error) {
            QVERIFY(error == LoopbackError::timedOut());
            QCOMPARE(error.description(), QStringLiteral("Timed out waiting for the sign-in redirect."));
        }
        // A later callback no longer changes the outcome.
        server.resolve(QUrl(QStringLiteral("http://127.0.0.1:1/callback?code=late")));
        // The wait keeps failing after the timeout, even though a URL has since been passed to
        // resolve.
        QVERIFY_THROWS_EXCEPTION(LoopbackError, test::runTask(server.waitForCallback(1s)));
    }

    // Any program on this machine can reach the port: only the redirect that carries this
    // sign-in's state ends the wait; every other callback is refused and the wait goes on
    // until the right one comes.
    void expectedState_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("same state") << QByteArray("/callback?code=c1&state=good") << Answer::Success;
        QTest::newRow("same state, denied")
            << QByteArray("/callback?error=access_denied&state=good") << Answer::Failure;
        QTest::newRow("other state") << QByteArray("/callback?code=c1&state=evil") << Answer::Refused;
        QTest::newRow("no state") << QByteArray("/callback?code=c1") << Answer::Refused;
        QTest::newRow("no query") << QByteArray("/callback") << Answer::Refused;
        // Only the first state value counts, so a later matching one does not help.
        QTest::newRow("state given twice, first differs")
            << QByteArray("/callback?state=evil&code=c1&state=good") << Answer::Refused;
        // With an expected state set, a target that cannot be parsed is refused. Without one, the
        // same target resolved the wait with an error.
        QTest::newRow("not a URL") << QByteArray("/callback?code=%zz&state=good") << Answer::Refused;
    }
    void expectedState() {
        QFETCH(QByteArray, target);
        QFETCH(Answer, answer);
        LoopbackServer server;
        server.setExpectedState(QStringLiteral("good"));
        const quint16 port = server.start();
        checkAnswer(exchange(port, {"GET " + target + " HTTP/1.1\r\n\r\n"}), answer);
        // Success and failure both resolve the wait; only a refusal leaves it open.
        if (answer != Answer::Refused) {
            QVERIFY(server.isResolved());
            return;
        }
        // After a refusal the listener keeps running, and the correct callback still resolves the
        // wait.
        QVERIFY(!server.isResolved());
        QVERIFY(server.isListening());
        checkAnswer(exchange(port, {"GET /callback?code=right&state=good HTTP/1.1\r\n\r\n"}), Answer::Success);
        const QUrl url = test::runTask(server.waitForCallback(1s));
        QCOMPARE(url.query(), QStringLiteral("code=right&state=good"));
    }

    // Closing stops new connections, but a connection already accepted is still served to the end.
    void closedListenerRefusesConnectionsButFinishesOpenOnes() {
        LoopbackServer server;
        const quint16 port = server.start();

        QTcpSocket open;
        open.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(QTest::qWaitFor([&] { return open.state() == QAbstractSocket::ConnectedState; }, 5000));
        // The probe's answer shows the listener has already accepted the open connection, so close
        // comes after that accept.
        QVERIFY(listenerCaughtUp(port));
        server.close();
        QVERIFY(!server.isListening());

        QByteArray received;
        connect(&open, &QTcpSocket::readyRead, this, [&] { received += open.readAll(); });
        open.write("GET /callback?code=c1 HTTP/1.1\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return open.state() == QAbstractSocket::UnconnectedState; }, 5000));
        if (open.isOpen()) {
            received += open.readAll();
        }
        checkAnswer(received, Answer::Success);

        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(QTest::qWaitFor([&] { return late.state() == QAbstractSocket::UnconnectedState; }, 5000));
        // After close, the port refuses new connections outright.
        QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);
    }
};

QTEST_GUILESS_MAIN(TestLoopback)
#include "tst_loopback.moc"
