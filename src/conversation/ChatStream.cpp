#include "conversation/ChatStream.h"

#include "conversation/ChatAnswerReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <utility>

namespace quelm {

namespace {

// Events handed over in a row before the consumer lets the event loop run. Every hand-over
// resumes the consumer from the generator and the generator from the consumer; unless the
// compiler makes those resumptions tail calls (it does not in unoptimised builds), each one
// stays on the stack until something really suspends, so a burst of queued events is handed
// over a slice per turn.
constexpr int kEventsPerTurn = 64;

// A transcript whose texts come to this many characters or more has its request body encoded on
// a worker: at thousands of messages the encoding took tens of milliseconds, and the window
// stood still as the question was sent.
constexpr qsizetype kBackgroundEncodeChars = 32 * 1024;

qsizetype textSize(const QList<ChatMessage>& messages) {
    qsizetype size = 0;
    for (const ChatMessage& message : messages) {
        for (const MessagePart& part : message.parts) {
            if (part.isText()) {
                size += part.text.size();
            }
        }
    }
    return size;
}

// The consumer's side of the answer: the reader lives as long as the generator does, so
// letting go of the sequence aborts the transfer.
QCoro::AsyncGenerator<ChatStreamEvent> handOver(std::unique_ptr<ChatAnswerReader> reader, CancelToken cancel) {
    std::deque<ChatStreamEvent>& events = reader->events();
    int handedOver = 0;
    while (true) {
        if (cancel.isCancelled()) {
            // Events read in the same burst as the ones before the cancellation are not handed
            // out after it; the answer's own end (and error) still is.
            events.clear();
        }
        if (!events.empty() && handedOver < kEventsPerTurn) {
            ChatStreamEvent event = std::move(events.front());
            events.pop_front();
            ++handedOver;
            co_yield event;
            continue;
        }
        if (events.empty() && reader->isFinished()) {
            if (const std::exception_ptr failure = reader->failure()) {
                std::rethrow_exception(failure);
            }
            co_return;
        }
        handedOver = 0;
        auto news = reader->news();
        co_await news;
    }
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
    QFuture<QByteArray> body;
    if (textSize(messages) < kBackgroundEncodeChars) {
        body = QtFuture::makeReadyFuture(requestBody(messages, conversationID));
    } else {
        // The worker has its own copies: the list shares its messages, which nothing changes in
        // place, and the transcript detaches from them when it grows.
        body = QtConcurrent::run([messages = std::move(messages), conversationID = std::move(conversationID)] {
            return requestBody(messages, conversationID);
        });
    }
    auto reader = std::make_unique<ChatAnswerReader>(m_api, std::move(body), std::move(onConversationID), cancel);
    return handOver(std::move(reader), std::move(cancel));
}

} // namespace quelm
