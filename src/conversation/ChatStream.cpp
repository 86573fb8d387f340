#include "conversation/ChatStream.h"

#include "conversation/ChatFrameDecoder.h"
#include "conversation/ChatHTTPError.h"
#include "conversation/ChatLineTooLongError.h"
#include "conversation/LineSplitter.h"
#include "service/APIClient.h"
#include "service/APIBaseURL.h"
#include "service/auth/AuthClient.h"
#include "service/HTTP.h"
#include "core/errors/URLError.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <utility>

namespace quelm {

namespace {

// The error body is read up to the byte that makes it longer than this.
constexpr qsizetype ErrorBodyLimit = 4096;
// Bytes taken from the reply per step, so one burst of data does not become one huge copy; a
// backlog is decoded a step per turn of the event loop, so the window repaints in between.
constexpr qint64 ReadPieceBytes = 64 * 1024;

// Events travel from the producer to the consumer through this queue. The producer pushes
// and never waits; a waiting consumer is resumed on a later turn of the event loop, so the
// consumer's work never runs inside the producer's network callbacks.
struct EventChannel : std::enable_shared_from_this<EventChannel> {
    std::deque<ChatStreamEvent> events;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;
    bool wakeScheduled = false;
    // Fired when the consumer lets go of the sequence.
    CancelToken consumerGone;

    void push(ChatStreamEvent event) {
        events.push_back(std::move(event));
        wake();
    }

    void close(std::exception_ptr failure) {
        error = std::move(failure);
        done = true;
        wake();
    }

    void wake() {
        if (!waiter || wakeScheduled) {
            return;
        }
        wakeScheduled = true;
        QTimer::singleShot(0, [self = shared_from_this()] {
            self->wakeScheduled = false;
            if (auto handle = std::exchange(self->waiter, {})) {
                handle.resume();
            }
        });
    }
};

struct WaitForEvents {
    EventChannel* channel;
    bool await_ready() const noexcept { return !channel->events.empty() || channel->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { channel->waiter = handle; }
    void await_resume() const noexcept {}
};

// Suspends the drain until the event loop has run, events queued or not. A posted call, not
// a timer: a burst passes through many of these, and each should cost a turn, not a tick.
struct NextTurn {
    EventChannel* channel;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        channel->waiter = handle;
        channel->wakeScheduled = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = channel->shared_from_this()] {
                self->wakeScheduled = false;
                if (auto waiting = std::exchange(self->waiter, {})) {
                    waiting.resume();
                }
            },
            Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// Events handed over in a row before the drain lets the event loop run. Every hand-over
// resumes the consumer from the generator and the generator from the consumer; unless the
// compiler makes those resumptions tail calls (it does not in unoptimised builds), each one
// stays on the stack until something really suspends, so a burst of queued events is handed
// over a slice per turn.
constexpr int EventsPerTurn = 64;

// Held by the consumer's generator frame: when the generator is destroyed, the producer is
// told to stop and no resumption of the dead frame stays scheduled.
class ConsumerLink {
public:
    explicit ConsumerLink(std::shared_ptr<EventChannel> channel)
        : m_channel(std::move(channel)) {}
    ConsumerLink(ConsumerLink&& other) noexcept
        : m_channel(std::move(other.m_channel)) {}
    ConsumerLink(const ConsumerLink&) = delete;
    ConsumerLink& operator=(const ConsumerLink&) = delete;
    ConsumerLink& operator=(ConsumerLink&&) = delete;
    ~ConsumerLink() {
        if (m_channel) {
            m_channel->waiter = {};
            m_channel->consumerGone.cancel();
        }
    }
    EventChannel& channel() const { return *m_channel; }

private:
    std::shared_ptr<EventChannel> m_channel;
};

QCoro::AsyncGenerator<ChatStreamEvent> drain(ConsumerLink link, CancelToken cancel) {
    EventChannel& channel = link.channel();
    int handedOver = 0;
    while (true) {
        if (cancel.isCancelled()) {
            // Events read in the same burst as the ones before the cancellation are not handed
            // out after it; the producer's own end (and error) still is.
            channel.events.clear();
        }
        if (!channel.events.empty()) {
            if (handedOver == EventsPerTurn) {
                handedOver = 0;
                co_await NextTurn{&channel};
                continue;
            }
            ChatStreamEvent event = std::move(channel.events.front());
            channel.events.pop_front();
            ++handedOver;
            co_yield event;
            continue;
        }
        if (channel.done) {
            if (channel.error) {
                std::rethrow_exception(channel.error);
            }
            co_return;
        }
        handedOver = 0;
        co_await WaitForEvents{&channel};
    }
}

// Suspends until the event loop has had a turn.
struct AfterATurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

// Suspends until the reply has news: its headers, more body bytes, or its end (an abort
// included). The coroutine resumes on a later turn of the event loop, never inside the
// reply's own signal.
class ReplyActivity {
public:
    explicit ReplyActivity(QNetworkReply* reply)
        : m_reply(reply) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        struct Wait {
            bool fired = false;
            QList<QMetaObject::Connection> connections;
        };
        auto wait = std::make_shared<Wait>();
        auto fire = [wait, handle] {
            if (wait->fired) {
                return;
            }
            wait->fired = true;
            for (const auto& connection : std::as_const(wait->connections)) {
                QObject::disconnect(connection);
            }
            QTimer::singleShot(0, [handle] { handle.resume(); });
        };
        wait->connections = {
            QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, fire),
            QObject::connect(m_reply, &QNetworkReply::finished, m_reply, fire),
            QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, fire),
        };
    }
    void await_resume() const noexcept {}

private:
    QNetworkReply* m_reply;
};

// A reply that is aborted (if still running) and released when its owner lets go, so
// every way out of the producer tears the transfer down.
struct ReplyRelease {
    void operator()(QNetworkReply* reply) const {
        if (!reply->isFinished()) {
            reply->abort();
        }
        reply->disconnect();
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyRelease>;

QString trimmedBodyText(const QByteArray& bytes) {
    if (!QByteArrayView(bytes).isValidUtf8()) {
        return QStringLiteral("<no body>");
    }
    return QString::fromUtf8(bytes).trimmed();
}

// One request and its answer: the producer behind one sequence.
class StreamRun {
public:
    StreamRun(APIClient* api, QByteArray body, std::function<void(QString)> onConversationID,
              CancelToken cancel, std::shared_ptr<EventChannel> channel)
        : m_api(api)
        , m_body(std::move(body))
        , m_onConversationID(std::move(onConversationID))
        , m_cancel(std::move(cancel))
        , m_channel(std::move(channel)) {}

    QCoro::Task<void> run() {
        ReplyPtr reply = co_await open();
        int status = statusOf(reply.get());
        if (status == 401) {
            reply.reset();
            const Tokens tokens = co_await apiOrThrow()->auth()->refresh();
            apiOrThrow()->setAccessToken(tokens.accessToken);
            reply = co_await open();
            status = statusOf(reply.get());
        }
        if (status != 200) {
            co_await readErrorBody(std::move(reply), status);
            co_return;
        }
        co_await readFrames(std::move(reply));
    }

    EventChannel& channel() { return *m_channel; }

private:
    bool cancelled() const { return m_cancel.isCancelled() || m_channel->consumerGone.isCancelled(); }

    APIClient* apiOrThrow() const {
        if (!m_api || cancelled()) {
            throw URLError(URLError::Code::Cancelled);
        }
        return m_api;
    }

    static int statusOf(QNetworkReply* reply) {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Sends the request and waits for the status and headers; the body stays unread.
    QCoro::Task<ReplyPtr> open() {
        const QUrl url = resolveAPIPath(QStringLiteral("/v1/chat"));
        if (url.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty()) {
            throw URLError(URLError::Code::BadURL);
        }
        QNetworkRequest request = HTTP::makeRequest(url);
        if (const auto token = apiOrThrow()->accessToken()) {
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        }
        request.setRawHeader("Content-Type", "application/json");

        ReplyPtr reply(HTTP::manager().post(request, m_body));
        const QPointer<QNetworkReply> weak(reply.get());
        auto abort = [weak] {
            if (weak && !weak->isFinished()) {
                weak->abort();
            }
        };
        m_cancel.onCancel(reply.get(), abort);
        m_channel->consumerGone.onCancel(reply.get(), abort);

        while (!reply->isFinished() &&
               !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            co_await ReplyActivity(reply.get());
        }
        if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            HTTP::throwIfTransportError(reply.get(), cancelled());
            throw URLError(URLError::Code::BadServerResponse);
        }
        co_return reply;
    }

    QCoro::Task<void> readErrorBody(ReplyPtr reply, int status) {
        QByteArray bytes;
        while (bytes.size() <= ErrorBodyLimit) {
            if (reply->bytesAvailable() > 0) {
                bytes += reply->read(ErrorBodyLimit + 1 - bytes.size());
                continue;
            }
            // The end of the body, a read error or a cancellation: keep what was read.
            if (reply->isFinished()) {
                break;
            }
            co_await ReplyActivity(reply.get());
        }
        reply.reset();
        const QString text = trimmedBodyText(bytes);
        const QString line =
            QStringLiteral("[ChatStream] /v1/chat HTTP %1 \u2014 body: %2\n").arg(status).arg(text);
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
        throw ChatHTTPError(status, text);
    }

    QCoro::Task<void> readFrames(ReplyPtr reply) {
        // A sequence given up while its headers were on the way must not hand out its id.
        if (cancelled()) {
            co_return;
        }
        if (m_onConversationID) {
            for (const auto& [name, value] : reply->rawHeaderPairs()) {
                if (name.compare("x-conversation-id", Qt::CaseInsensitive) == 0) {
                    m_onConversationID(QString::fromUtf8(value));
                    break;
                }
            }
        }
        LineSplitter splitter;
        const ChatFrameDecoder decoder;
        auto onLine = [this, &decoder](QByteArrayView line) {
            if (cancelled()) {
                return false;
            }
            if (auto event = decoder.decode(line)) {
                m_channel->push(std::move(*event));
            }
            return true;
        };
        while (true) {
            if (cancelled()) {
                co_return;
            }
            const qint64 available = reply->bytesAvailable();
            if (available > 0) {
                const QByteArray piece = reply->read(std::min(available, ReadPieceBytes));
                const LineSplitter::Status status = splitter.feed(piece, onLine);
                if (status == LineSplitter::Status::Overflowed) {
                    reply.reset();
                    throw ChatLineTooLongError(splitter.maxLineBytes());
                }
                if (reply->bytesAvailable() > 0) {
                    co_await AfterATurn{};
                }
                continue;
            }
            if (reply->isFinished()) {
                // A transfer that broke off loses its unfinished last line with it.
                HTTP::throwIfTransportError(reply.get(), cancelled());
                splitter.finish(onLine);
                co_return;
            }
            co_await ReplyActivity(reply.get());
        }
    }

    QPointer<APIClient> m_api;
    QByteArray m_body;
    std::function<void(QString)> m_onConversationID;
    CancelToken m_cancel;
    std::shared_ptr<EventChannel> m_channel;
};

// The producer's own task: holds the run alive until it ends, then closes the sequence.
QCoro::Task<void> produce(std::shared_ptr<StreamRun> run) {
    std::exception_ptr failure;
    try {
        co_await run->run();
    } catch (...) {
        failure = std::current_exception();
    }
    run->channel().close(std::move(failure));
}

} // namespace

ChatStream::ChatStream(APIClient* api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

QByteArray ChatStream::requestBody(const QList<ChatMessage>& messages,
                                   const std::optional<QString>& conversationID) {
    QJsonArray items;
    for (const ChatMessage& message : messages) {
        const QString text = message.text();
        if (text.trimmed().isEmpty()) {
            continue;
        }
        const QJsonObject part{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("text"), text}};
        items.append(QJsonObject{
            {QStringLiteral("id"), uuidText(message.id)},
            {QStringLiteral("role"), message.isUser() ? QStringLiteral("user") : QStringLiteral("assistant")},
            {QStringLiteral("parts"), QJsonArray{part}},
        });
    }
    QJsonObject body{{QStringLiteral("messages"), items}};
    if (conversationID) {
        body.insert(QStringLiteral("conversation_id"), *conversationID);
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QCoro::AsyncGenerator<ChatStreamEvent> ChatStream::stream(QList<ChatMessage> messages,
                                                          std::optional<QString> conversationID,
                                                          std::function<void(QString)> onConversationID,
                                                          CancelToken cancel) {
    auto channel = std::make_shared<EventChannel>();
    auto run = std::make_shared<StreamRun>(m_api, requestBody(messages, conversationID),
                                           std::move(onConversationID), cancel, channel);
    auto producer = produce(std::move(run));
    Q_UNUSED(producer); // runs on its own until the answer ends
    return drain(ConsumerLink(std::move(channel)), std::move(cancel));
}

} // namespace quelm
