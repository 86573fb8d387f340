#pragma once

#include "conversation/ChatStreamEvent.h"
#include "core/CancelToken.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class ChatStream;
class Transcript;

// Asks for answers and streams them into a transcript: a new message, "Continue", a
// regenerated answer and an edited question. One answer at a time; while it streams the
// others are refused. Each operation returns when its answer has ended.
class AnswerStream : public QObject {
    Q_OBJECT
public:
    AnswerStream(ChatStream* chat, Transcript* transcript, QObject* parent = nullptr);

    // These notify only when they change.
    bool isStreaming() const { return m_isStreaming; }
    std::optional<QString> agentProgress() const { return m_agentProgress; }
    std::optional<QString> promptSuggestion() const { return m_promptSuggestion; }
    void setPromptSuggestion(std::optional<QString> value);
    // The running answer's cancellation handle; cancelling it stops the answer.
    std::optional<CancelToken> streamTask() const { return m_streamTask; }
    // Stops the running answer, if any.
    void stop();
    // Drops the suggestion and the progress note: they belong to a transcript being cleared.
    void clearSuggestionAndProgress();
    // The fence line that closes a code block still open at the end of Markdown text, or an
    // empty string when the text ends outside any code block.
    static QString openFenceCloser(const QString& text);

    // Sends text, trimmed, as the user's next message; blank text sends nothing.
    QCoro::Task<void> send(QString text);
    QCoro::Task<void> continueGenerating();
    QCoro::Task<void> regenerate();
    // Makes the new text a branch of the user message id and answers it.
    QCoro::Task<void> editMessage(QUuid id, QString text);

signals:
    void isStreamingChanged();
    void agentProgressChanged();
    void promptSuggestionChanged();
    void streamTaskChanged();
    // An answer has ended with its "finish" event; the service's conversation list changed.
    void answerFinished();
    // The service refused the session during an answer. When the transcript is still the one
    // the answer was asked in, what the answer added is taken back first, and unsentText is
    // the user's own text to give back (absent otherwise, and for continue, regenerate, edit).
    void sessionExpired(const std::optional<QString>& unsentText);

private:
    // What a stream added to the transcript, so an expired session can take back
    // exactly that.
    struct Origin {
        QList<QUuid> appended;
        std::optional<QString> sentText; // the user's own text, given back on expiry
        // The answer being replaced (a retry's): it stays in the transcript, out of the history
        // sent, until the new answer starts arriving.
        QList<QUuid> replaced;
    };

    QCoro::Task<void> start(int savedIndex, Origin origin);
    QCoro::Task<void> run(int savedIndex, CancelToken token, quint64 generation, Origin origin);
    // Removes the replaced answer now that the new one arrives; the placeholder's new index.
    int dropReplaced(Origin& origin, int savedIndex);
    // A retry that got nothing: the replaced answer stays as it was, without the placeholder.
    bool keepReplaced(const Origin& origin, int savedIndex);
    void applyEvent(const ChatStreamEvent& event, int savedIndex);
    void handleError(const QString& message);
    void handleSessionExpired(quint64 generation, const Origin& origin);
    void appendStatusNote(const QString& word, int savedIndex);

    void setIsStreaming(bool value);
    void setAgentProgress(std::optional<QString> value);
    void setStreamTask(std::optional<CancelToken> value);

    ChatStream* m_chat;
    Transcript* m_transcript;

    bool m_isStreaming = false;
    std::optional<QString> m_agentProgress;
    std::optional<QString> m_promptSuggestion;
    std::optional<CancelToken> m_streamTask;
};

} // namespace quelm
