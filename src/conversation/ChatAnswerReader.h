#pragma once

#include "conversation/ChatFrameDecoder.h"
#include "conversation/ChatStreamEvent.h"
#include "conversation/LineSplitter.h"
#include "core/CancelToken.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <functional>

class QNetworkReply;

namespace quelm {

class APIClient;

// One request to the streaming chat endpoint and its answer, read into a queue of events as
// fast as it arrives, whether or not anyone takes them. On 401 the token is refreshed once,
// stored back into the APIClient, and the request sent once more. Destroying the reader
// aborts the transfer.
class ChatAnswerReader : public QObject {
    Q_OBJECT
public:
    // Sends the request as soon as `body` is ready: at once when it already is. onConversationID
    // receives the "x-conversation-id" response header (when present) before the first event
    // is queued.
    ChatAnswerReader(APIClient* api, QFuture<QByteArray> body, std::function<void(QString)> onConversationID,
                     CancelToken cancel);
    ~ChatAnswerReader() override;

    // The events read and not yet taken, oldest first.
    std::deque<ChatStreamEvent>& events() { return m_events; }
    bool isFinished() const { return m_stage == Stage::Finished; }
    // Why the answer ended early; null when it ended normally, as it does when `cancel` fires
    // while frames are read.
    std::exception_ptr failure() const { return m_failure; }

    // Completes on a later turn of the event loop: the next one when events are waiting or the
    // answer has ended, else the first after that changes.
    QCoro::Task<void> news();

signals:
    // Events arrived or the answer ended while news() was awaited.
    void changed();

private:
    enum class Stage { Encoding, Opening, Refreshing, ReadingError, ReadingFrames, Finished };

    APIClient& api() const;
    void sendEncoded(const QFuture<QByteArray>& body);
    void send();
    QCoro::Task<void> refreshAndSend();
    void advance();
    void step();
    void readErrorBody();
    void readFrames();
    void finish(std::exception_ptr failure = nullptr);
    void dropReply();
    void tellConsumer();

    QPointer<APIClient> m_api;
    QByteArray m_body;
    std::function<void(QString)> m_onConversationID;
    CancelToken m_cancel;

    Stage m_stage = Stage::Opening;
    QNetworkReply* m_reply = nullptr;
    int m_status = 0;
    bool m_refreshed = false;
    bool m_stepQueued = false;
    QByteArray m_errorBody;
    LineSplitter m_splitter;
    const ChatFrameDecoder m_decoder;

    std::deque<ChatStreamEvent> m_events;
    std::exception_ptr m_failure;
    bool m_awaited = false;
};

} // namespace quelm
