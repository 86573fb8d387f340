#pragma once

#include "conversation/ChatMessage.h"
#include "conversation/ChatStreamEvent.h"
#include "core/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcoroasyncgenerator.h>

#include <functional>
#include <optional>

namespace quelm {

class APIClient;

// The client of the streaming chat endpoint POST "/v1/chat". Keeps nothing between requests:
// each call of stream() posts one request and turns its answer into events.
class ChatStream : public QObject {
    Q_OBJECT
public:
    explicit ChatStream(APIClient* api, QObject* parent = nullptr);

    APIClient* api() const { return m_api; }

    // Posts the transcript and yields the answer's events as they arrive.
    //
    // The request goes out before the first iteration: at once, or, when the transcript is
    // long, as soon as its body has been encoded on a worker thread. Its producer never waits
    // for the consumer and buffers events without bound. onConversationID receives the
    // "x-conversation-id" response header (when present) before the first event.
    //
    // On 401 the token is refreshed once through the APIClient's AuthClient, stored back into
    // the APIClient, and the request is sent once more. The sequence ends normally when the
    // body ends, and with an exception when the producer fails: ChatHTTPError for any status
    // other than 200, the refresh's error (e.g. AuthError session expired), URLError for
    // transport failures and time-outs, ChatLineTooLongError for a line past the cap.
    //
    // Stopping early (destroying the generator) or cancelling `cancel` aborts the transfer.
    // A cancellation while frames are read ends the sequence normally; one that interrupts
    // the encoding, the opening or the refresh ends it with URLError(Cancelled).
    QCoro::AsyncGenerator<ChatStreamEvent> stream(QList<ChatMessage> messages,
                                                  std::optional<QString> conversationID,
                                                  std::function<void(QString)> onConversationID,
                                                  CancelToken cancel = CancelToken());

    // The request body: compact JSON with "messages" (messages without text left out) and,
    // exactly when an id is given, "conversation_id".
    static QByteArray requestBody(const QList<ChatMessage>& messages,
                                  const std::optional<QString>& conversationID);

private:
    APIClient* m_api;
};

} // namespace quelm
