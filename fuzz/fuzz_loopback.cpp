// The sign-in listener's request handling, over a real socket on 127.0.0.1.
//
// Input: up to three requests separated by "--8<--" lines, each sent on its own connection
// (the first byte says how the client ends its side: half-close, or stay open until the
// listener's timeout). Properties: every connection gets an answer, and every answer is one
// HTTP/1.1 response; a sign-in resolved with a URL carries 127.0.0.1, the listener's own port
// and the path /callback, also when that URL is parsed again from its text.
#include "support/FuzzSupport.h"

#include "service/auth/LoopbackServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QUrl>

#include <sys/socket.h>

#include <chrono>
#include <cstdint>

using namespace quelm;

namespace {

// Runs the event loop until done() holds. The bound only turns a hang into a finding.
template <typename Done> bool pumpUntil(Done done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

QByteArray exchange(quint16 port, const QByteArray& request, bool halfClose) {
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    fuzz::check(pumpUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }),
                "the listener accepts a connection");
    client.write(request);
    fuzz::check(pumpUntil([&] { return client.bytesToWrite() == 0; }), "the request is sent");
    if (halfClose) {
        ::shutdown(int(client.socketDescriptor()), SHUT_WR);
    }
    QByteArray answer;
    const bool closed = pumpUntil([&] {
        answer += client.readAll();
        return client.state() == QAbstractSocket::UnconnectedState;
    });
    answer += client.readAll();
    fuzz::check(closed, "the listener closes every connection", fuzz::show(request));
    return answer;
}

void checkAnswer(const QByteArray& answer, const QByteArray& request) {
    const QString detail =
        QStringLiteral("request: %1\nanswer: %2").arg(fuzz::show(request), fuzz::show(answer));
    // A request line that never ends may be dropped without an answer: the client that leaves
    // its side open until the listener gives up, and the one that ends its side before a line
    // break (Qt sockets cannot write after the peer's end of input).
    if (answer.isEmpty() && !request.contains('\n')) {
        return;
    }
    // 400: a callback without this sign-in's state gets the failure page, and the wait goes on.
    fuzz::check(answer.startsWith("HTTP/1.1 200 OK\r\n") || answer.startsWith("HTTP/1.1 404 Not Found\r\n") ||
                    answer.startsWith("HTTP/1.1 400 Bad Request\r\n"),
                "every answer is an HTTP/1.1 response", detail);
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n");
    fuzz::check(headerEnd > 0, "the answer's headers end", detail);
    const QByteArray body = answer.mid(headerEnd + 4);
    fuzz::check(answer.left(headerEnd).contains("\r\nContent-Length: " + QByteArray::number(body.size())),
                "the answer is exactly one response", detail);
}

void checkResolvedURL(const QUrl& url, quint16 port, const QString& detail) {
    fuzz::check(url.scheme() == QLatin1String("http"), "a resolved URL is http", detail);
    fuzz::check(url.host() == QLatin1String("127.0.0.1"), "a resolved URL is on 127.0.0.1", detail);
    fuzz::check(url.port() == port, "a resolved URL is on the listener's port", detail);
    // The listener takes any target that starts with "/callback", as the redirect URI's path does.
    fuzz::check(url.path().startsWith(QLatin1String("/callback")), "a resolved URL's path is under /callback",
                detail);
    fuzz::check(url.userInfo().isEmpty(), "a resolved URL has no user info", detail);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const QList<QByteArray> requests = fuzz::splitInput(data + 1, size - 1, 3);

    LoopbackServer server;
    server.setExpectedState(QStringLiteral("s1"));
    const quint16 port = server.start();

    int sent = 0;
    for (const QByteArray& request : requests) {
        if (sent > 0 && request.isEmpty()) {
            continue;
        }
        const bool halfClose = (mode >> sent) & 1;
        // Short only where the listener has to give up on a request line that never ends; long
        // enough otherwise that a slow machine never sees a request as idle.
        const bool waitsForTimeout = !halfClose && !request.contains('\n');
        server.setConnectionTimeout(std::chrono::milliseconds(waitsForTimeout ? 30 : 10000));
        const QByteArray answer = exchange(port, request, halfClose);
        checkAnswer(answer, request);
        ++sent;
    }

    if (server.isResolved()) {
        bool done = false;
        QUrl url;
        bool failed = false;
        auto wait = [&]() -> QCoro::Task<void> {
            try {
                url = co_await server.waitForCallback(std::chrono::milliseconds(1));
            } catch (const LoopbackError&) {
                failed = true;
            }
            done = true;
        };
        wait();
        fuzz::check(pumpUntil([&] { return done; }), "a resolved wait ends");
        if (!failed) {
            QString requestsText;
            for (const QByteArray& r : requests) {
                requestsText += fuzz::show(r) + QLatin1Char('\n');
            }
            const QString detail = QString::fromLatin1(url.toEncoded()) + QLatin1Char('\n') + requestsText;
            checkResolvedURL(url, port, detail);
            checkResolvedURL(QUrl(url.toString()), port, detail);
            checkResolvedURL(QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode), port, detail);
        }
    }
    return 0;
}
