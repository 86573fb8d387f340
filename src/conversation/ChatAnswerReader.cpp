#include "conversation/ChatAnswerReader.h"

#include "conversation/ChatHTTPError.h"
#include "conversation/ChatLineTooLongError.h"
#include "conversation/SendOnceBody.h"
#include "core/errors/URLError.h"
#include "service/APIBaseURL.h"
#include "service/APIClient.h"
#include "service/HTTP.h"
#include "service/auth/AuthClient.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcorosignal.h>

#include <cstdio>
#include <utility>

namespace quelm {

namespace {

// The error body is read up to the byte that makes it longer than this.
constexpr qsizetype kErrorBodyLimit = 4096;
// Bytes taken from the reply per step, so one burst of data does not become one huge copy; a
// backlog is decoded a step per turn of the event loop, so the window repaints in between.
constexpr qint64 ReadPieceBytes = 64 * 1024;

QString trimmedBodyText(const QByteArray& bytes) {
    if (!QByteArrayView(bytes).isValidUtf8()) {
        return QStringLiteral("<no body>");
    }
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace

ChatAnswerReader::ChatAnswerReader(APIClient* api, QFuture<QByteArray> body,
                                   std::function<void(QString)> onConversationID, CancelToken cancel)
    : m_api(api)
    , m_onConversationID(std::move(onConversationID))
    , m_cancel(std::move(cancel)) {
    // A cancellation ends the answer there and then, whatever it was waiting for: the encoding,
    // the service's first answer, a refresh (which goes on for whoever else waits for it) or the
    // rest of an error body. Only an answer whose frames were being read ends normally.
    m_cancel.onCancel(this, [this] {
        switch (m_stage) {
        case Stage::Finished:
            return;
        case Stage::ReadingFrames:
            finish();
            break;
        default:
            finish(std::make_exception_ptr(URLError(URLError::Code::Cancelled)));
            break;
        }
        tellConsumer();
    });
    if (body.isFinished()) {
        sendEncoded(body);
        return;
    }
    m_stage = Stage::Encoding;
    // A child: once the reader is gone, a body encoded after it is not sent.
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (m_stage == Stage::Encoding) {
            sendEncoded(watcher->future());
            tellConsumer();
        }
    });
    watcher->setFuture(body);
}

void ChatAnswerReader::sendEncoded(const QFuture<QByteArray>& body) {
    try {
        m_body = body.result();
        send();
    } catch (...) {
        finish(std::current_exception());
    }
}

ChatAnswerReader::~ChatAnswerReader() {
    dropReply();
}

QCoro::Task<void> ChatAnswerReader::news() {
    // QCoro hands the signal to its awaiter through a queued call: the consumer resumes on a
    // later turn, never inside the reply's signals that queued the events.
    auto change = qCoro(this, &ChatAnswerReader::changed);
    m_awaited = true;
    tellConsumer();
    co_await change;
}

void ChatAnswerReader::tellConsumer() {
    // One signal per wait: QCoro would deliver a second one queued meanwhile to an awaiter
    // that is gone.
    if (m_awaited && (!m_events.empty() || isFinished())) {
        m_awaited = false;
        emit changed();
    }
}

APIClient& ChatAnswerReader::api() const {
    if (!m_api || m_cancel.isCancelled()) {
        throw URLError(URLError::Code::Cancelled);
    }
    return *m_api;
}

void ChatAnswerReader::send() {
    const QUrl url = resolveAPIPath(QStringLiteral("/v1/chat"));
    if (url.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty()) {
        throw URLError(URLError::Code::BadURL);
    }
    QNetworkRequest request = HTTP::makeRequest(url);
    if (const auto token = api().accessToken()) {
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }
    request.setRawHeader("Content-Type", "application/json");
    // A question reaches the service once per send: when a connection closes before any answer,
    // the service may have it already, and Qt must not ask it a second time on its own.
    request.setHeader(QNetworkRequest::ContentLengthHeader, m_body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* body = new SendOnceBody(m_body);

    m_stage = Stage::Opening;
    m_reply = HTTP::manager().post(request, body);
    body->setParent(m_reply);
    // Headers, more body bytes, or the end (an abort included): a step looks at what there is.
    const auto onActivity = [this] {
        if (!m_stepQueued) {
            advance();
        }
    };
    connect(m_reply, &QNetworkReply::metaDataChanged, this, onActivity);
    connect(m_reply, &QNetworkReply::readyRead, this, onActivity);
    connect(m_reply, &QNetworkReply::finished, this, onActivity);
}

QCoro::Task<void> ChatAnswerReader::refreshAndSend() {
    const QPointer<ChatAnswerReader> self(this);
    std::exception_ptr failure;
    try {
        const QPointer<APIClient> client = &api();
        auto refresh = client->auth()->refresh();
        const Tokens tokens = co_await refresh;
        // The token is good even when this answer was given up meanwhile: the next request
        // needs no refresh of its own.
        if (client) {
            client->setAccessToken(tokens.accessToken);
        }
        if (!self || m_stage != Stage::Refreshing) {
            co_return;
        }
        send();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_stage == Stage::Refreshing) {
        finish(std::move(failure));
        tellConsumer();
    }
}

void ChatAnswerReader::advance() {
    try {
        step();
    } catch (...) {
        finish(std::current_exception());
    }
    tellConsumer();
}

void ChatAnswerReader::step() {
    if (!m_reply) {
        return; // refreshing, or the answer has ended
    }
    if (m_stage == Stage::Opening) {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            if (m_reply->isFinished()) {
                HTTP::throwIfTransportError(m_reply, m_cancel.isCancelled());
                throw URLError(URLError::Code::BadServerResponse);
            }
            return;
        }
        m_status = status.toInt();
        if (m_status == 401 && !m_refreshed) {
            // Discarded unread, but let run to its end: given up at its headers, a 401 took the
            // abort's error on top of its own, and Qt warned of it.
            if (!m_reply->isFinished()) {
                return;
            }
            m_refreshed = true;
            m_stage = Stage::Refreshing;
            dropReply();
            auto refreshing = refreshAndSend();
            Q_UNUSED(refreshing); // runs on its own; it finds out whether the reader still exists
            return;
        }
        if (m_status != 200) {
            m_stage = Stage::ReadingError;
        } else if (m_cancel.isCancelled()) {
            // A sequence given up while its headers were on the way must not hand out its id.
            finish();
            return;
        } else {
            m_stage = Stage::ReadingFrames;
            if (m_onConversationID) {
                for (const auto& [name, value] : m_reply->rawHeaderPairs()) {
                    if (name.compare("x-conversation-id", Qt::CaseInsensitive) == 0) {
                        m_onConversationID(QString::fromUtf8(value));
                        break;
                    }
                }
            }
        }
    }
    if (m_stage == Stage::ReadingError) {
        readErrorBody();
    } else if (m_stage == Stage::ReadingFrames) {
        readFrames();
    }
}

void ChatAnswerReader::readErrorBody() {
    // A reply that Qt aborted (its silence timeout) is closed, and has nothing more to read.
    if (m_reply->isOpen()) {
        m_errorBody += m_reply->read(kErrorBodyLimit + 1 - m_errorBody.size());
    }
    // The end of the body or a read error: keep what was read.
    if (m_errorBody.size() <= kErrorBodyLimit && !m_reply->isFinished()) {
        return;
    }
    dropReply();
    const QString text = trimmedBodyText(m_errorBody);
    const QString line =
        QStringLiteral("[ChatStream] /v1/chat HTTP %1 \u2014 body: %2\n").arg(m_status).arg(text);
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
    throw ChatHTTPError(m_status, text);
}

void ChatAnswerReader::readFrames() {
    auto onLine = [this](QByteArrayView line) {
        if (m_cancel.isCancelled()) {
            return false;
        }
        if (auto event = m_decoder.decode(line)) {
            m_events.push_back(std::move(*event));
        }
        return true;
    };
    while (true) {
        if (m_cancel.isCancelled()) {
            finish();
            return;
        }
        const qint64 available = m_reply->bytesAvailable();
        if (available == 0) {
            break;
        }
        const QByteArray piece = m_reply->read(std::min(available, ReadPieceBytes));
        if (m_splitter.feed(piece, onLine) == LineSplitter::Status::Overflowed) {
            dropReply();
            throw ChatLineTooLongError(m_splitter.maxLineBytes());
        }
        if (m_reply->bytesAvailable() > 0) {
            m_stepQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_stepQueued = false;
                    advance();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    if (m_reply->isFinished()) {
        // A transfer that broke off loses its unfinished last line with it.
        HTTP::throwIfTransportError(m_reply, m_cancel.isCancelled());
        m_splitter.finish(onLine);
        finish();
    }
}

void ChatAnswerReader::finish(std::exception_ptr failure) {
    m_stage = Stage::Finished;
    m_failure = std::move(failure);
    dropReply();
}

void ChatAnswerReader::dropReply() {
    if (!m_reply) {
        return;
    }
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    // Disconnected first: an abort finishes the reply at once. A reply that already holds its
    // error (an error status whose end is still on its way) cannot take the abort's as well; the
    // transfer ends when it is deleted.
    reply->disconnect(this);
    if (!reply->isFinished() && reply->error() == QNetworkReply::NoError) {
        reply->abort();
    }
    reply->deleteLater();
}

} // namespace quelm
