/*
 * Streams one answer at a time into a Transcript. Each of send, continueGenerating, regenerate and
 * editMessage appends an empty assistant placeholder and builds an Origin: the ids it appended,
 * any text to give back, and the old messages the new answer replaces. start() marks streaming,
 * opens a transcript generation and a cancel token, then awaits run(). run() sends the history
 * before the placeholder and applies each ChatStream event to the placeholder at savedIndex. A
 * finish saves the cache; an error or cut-off sets the error banner; a cancel adds a "stopped"
 * note; an expired session takes the appended messages back.
 */
#include "appstate/AnswerStream.h"

#include "appstate/Transcript.h"
#include "conversation/ChatStream.h"
#include "service/auth/AuthError.h"
#include "core/errors/Error.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace quelm {

namespace {

// What an answer is made of, as opposed to notes about it (progress, a suggestion, an error):
// the first such event is the new answer arriving.
bool isPartOfTheAnswer(ChatStreamEvent::Kind kind) {
    using Kind = ChatStreamEvent::Kind;
    // In run(), the first event passing this test is what removes the replaced messages.
    return kind != Kind::AgentProgress && kind != Kind::PromptSuggestion && kind != Kind::Error;
}

} // namespace

AnswerStream::AnswerStream(ChatStream* chat, Transcript* transcript, QObject* parent)
    : QObject(parent)
    , m_chat(chat)
    , m_transcript(transcript) {}

// Only cancels the token. run() notices it at its next event or through a cancellation error, and
// start() then clears the streaming state.
void AnswerStream::stop() {
    if (m_streamTask) {
        m_streamTask->cancel();
    }
}

// ---------------------------------------------------------------- asking

QCoro::Task<void> AnswerStream::send(QString text) {
    const QString trimmed = text.trimmed();
    // Empty or whitespace-only text, or a stream already under way, leaves the transcript
    // untouched.
    if (trimmed.isEmpty() || m_isStreaming) {
        co_return;
    }
    m_transcript->setLastError(std::nullopt);
    ChatMessage user = ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText(trimmed)});
    ChatMessage placeholder = ChatMessage::placeholder();
    // Both the question and the placeholder count as appended, so an expired session removes both
    // and hands the trimmed text back.
    Origin origin{{user.id, placeholder.id}, trimmed, {}};
    m_transcript->appendMessage(std::move(user));
    m_transcript->appendMessage(std::move(placeholder));
    // savedIndex is the placeholder's index. With [u1, a1], appending u2 and the placeholder gives
    // 3.
    co_await start(static_cast<int>(m_transcript->messages().size() - 1), std::move(origin));
}

QCoro::Task<void> AnswerStream::continueGenerating() {
    if (m_isStreaming) {
        co_return;
    }
    const QList<ChatMessage>& messages = m_transcript->messages();
    // Continue only follows an assistant message; on an empty transcript or after a user message
    // nothing happens.
    if (messages.isEmpty() || !messages.last().isAssistant()) {
        co_return;
    }
    m_transcript->setLastError(std::nullopt);
    //: Continue prompt
    ChatMessage user = ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText(tr("Continue"))});
    ChatMessage placeholder = ChatMessage::placeholder();
    // No text to give back: on expiry the added "Continue" message is removed but nothing returns
    // to the input.
    Origin origin{{user.id, placeholder.id}, std::nullopt, {}};
    m_transcript->appendMessage(std::move(user));
    m_transcript->appendMessage(std::move(placeholder));
    co_await start(static_cast<int>(m_transcript->messages().size() - 1), std::move(origin));
}

QCoro::Task<void> AnswerStream::regenerate() {
    const QList<ChatMessage>& messages = m_transcript->messages();
    if (m_isStreaming || messages.isEmpty()) {
        co_return;
    }
    int lastUser = -1;
    for (int i = static_cast<int>(messages.size()) - 1; i >= 0; --i) {
        if (messages[i].isUser()) {
            lastUser = i;
            break;
        }
    }
    if (lastUser < 0) {
        co_return;
    }
    // For example, [u1, a1, u2] gives lastUser 2, which equals size - 1, so the question never got
    // an answer.
    const bool unanswered = lastUser == messages.size() - 1;
    ChatMessage placeholder = ChatMessage::placeholder();
    Origin origin{{placeholder.id}, std::nullopt, {}};
    if (unanswered) {
        // A retry of a question that never got an answer is that question sent again: an
        // expired session takes it back and gives its text back, as it does for a send.
        origin = Origin{{messages[lastUser].id, placeholder.id}, messages[lastUser].text(), {}};
    }
    // The old answer (a partial one kept after a failure, say) goes only once the new one
    // arrives: a retry that fails again must not cost what was already there.
    for (qsizetype i = lastUser + 1; i < messages.size(); ++i) {
        // With [u1, a1, a1b] and lastUser 0, both a1 and a1b are marked replaced; they stay
        // visible until the first answer event arrives.
        origin.replaced.append(messages[i].id);
    }
    m_transcript->appendMessage(std::move(placeholder));
    m_transcript->setLastError(std::nullopt);
    co_await start(static_cast<int>(m_transcript->messages().size() - 1), std::move(origin));
}

QCoro::Task<void> AnswerStream::editMessage(QUuid id, QString text) {
    if (m_isStreaming) {
        co_return;
    }
    const QList<ChatMessage>& messages = m_transcript->messages();
    int index = -1;
    for (int i = 0; i < messages.size(); ++i) {
        if (messages[i].id == id) {
            index = i;
            break;
        }
    }
    // Only user messages can be edited; an unknown id or an assistant message ends here silently.
    if (index < 0 || messages[index].isAssistant()) {
        co_return;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    ChatMessage message = messages[index];
    const QList<ChatMessage> tail = messages.mid(index + 1);
    // A message with no branches keeps its original parts and tail as branch 0, and the edit
    // becomes branch 1 with activeBranchIndex 1. Later edits first refresh the active branch with
    // the current parts and tail.
    std::vector<ChatBranch> branches = message.branches.value_or(std::vector<ChatBranch>{});
    if (!branches.empty()) {
        // An active index out of range leaves the existing branches as they are; only the new
        // branch is added.
        if (message.activeBranchIndex >= 0 && message.activeBranchIndex < static_cast<int>(branches.size())) {
            branches[message.activeBranchIndex].tail = tail;
            branches[message.activeBranchIndex].userParts = message.parts;
        }
    } else {
        branches.push_back(ChatBranch::make(message.parts, tail));
    }
    const MessagePart part = MessagePart::makeText(trimmed);
    ChatMessage placeholder = ChatMessage::placeholder();
    branches.push_back(ChatBranch::make({part}, {placeholder}));
    message.activeBranchIndex = static_cast<int>(branches.size()) - 1;
    message.branches = std::move(branches);
    message.parts = {part};

    // Only the placeholder counts as appended, so on expiry the edited question and its branches
    // stay.
    Origin origin{{placeholder.id}, std::nullopt, {}};
    m_transcript->writeMessage(index, std::move(message));
    // The edited message is written before the tail is cut, so index stays valid and the
    // placeholder lands right after it.
    m_transcript->removeMessagesAfter(index);
    m_transcript->appendMessage(std::move(placeholder));
    m_transcript->setLastError(std::nullopt);
    co_await start(static_cast<int>(m_transcript->messages().size() - 1), std::move(origin));
}

// ---------------------------------------------------------------- streaming

QCoro::Task<void> AnswerStream::start(int savedIndex, Origin origin) {
    // Tells start() whether this object was destroyed while run() was awaited; if it was, no
    // member may be touched afterwards.
    QPointer<AnswerStream> self(this);
    setIsStreaming(true);
    setPromptSuggestion(std::nullopt);
    setAgentProgress(std::nullopt);
    const quint64 generation = m_transcript->beginGeneration();
    const CancelToken token;
    // Stored so that stop() can reach it.
    setStreamTask(token);
    co_await run(savedIndex, token, generation, std::move(origin));
    if (!self) {
        co_return;
    }
    setStreamTask(std::nullopt);
    setIsStreaming(false);
}

QCoro::Task<void> AnswerStream::run(int savedIndex, CancelToken token, quint64 generation, Origin origin) {
    QPointer<AnswerStream> self(this);
    const QList<ChatMessage>& messages = m_transcript->messages();
    QList<ChatMessage> history;
    // Only messages before the placeholder are sent, minus the replaced ones, so a regenerated
    // answer never sees the one it replaces.
    for (qsizetype i = 0; i < savedIndex && i < messages.size(); ++i) {
        if (!origin.replaced.contains(messages[i].id)) {
            history.append(messages[i]);
        }
    }
    // Holds a guarded transcript pointer rather than this, so an id arriving after the transcript
    // is gone does nothing; the generation goes along with it.
    auto onConversationID = [transcript = QPointer<Transcript>(m_transcript), generation](QString id) {
        if (transcript) {
            transcript->adoptConversationID(id, generation);
        }
    };
    auto events = m_chat->stream(history, m_transcript->conversationID(), onConversationID, token);

    std::exception_ptr failure;
    try {
        auto it = co_await events.begin();
        while (true) {
            // Checked before each event, because every await lets other code run in between.
            if (!self || !m_transcript->isCurrent(generation)) {
                // A new chat or a sign-out took the transcript over: nothing here is ours.
                co_return;
            }
            const bool ended = it == events.end();
            if (ended || token.isCancelled()) {
                // If old messages were still waiting to be replaced, no answer event came. The
                // empty placeholder goes, the old answer stays unchanged, and no note is added.
                const bool keptReplaced = keepReplaced(origin, savedIndex);
                if (token.isCancelled()) {
                    if (!keptReplaced) {
                        appendStatusNote(QStringLiteral("stopped"), savedIndex);
                        m_transcript->saveCache();
                    }
                    co_return;
                }
                // Without its "finish" the answer is cut short, not whole: an empty one would
                // wait for ever, a partial one would pass for complete. Either way it is a
                // failure to retry; what did arrive stays.
                setAgentProgress(std::nullopt);
                //: Error banner: the chat service's answer broke off without its end marker
                handleError(tr("The answer ended before it was complete."));
                co_return;
            }
            const ChatStreamEvent event = *it;
            if (isPartOfTheAnswer(event.kind())) {
                // Runs once per stream, because dropReplaced empties origin.replaced. For example,
                // [u1, a1, placeholder] with a1 replaced becomes [u1, placeholder], and savedIndex
                // drops from 2 to 1.
                savedIndex = dropReplaced(origin, savedIndex);
            }
            // If the placeholder is no longer there, the event is not applied, but the stream is
            // still read.
            if (savedIndex < m_transcript->messages().size()) {
                applyEvent(event, savedIndex);
                // applyEvent has already cleared the progress line.
                if (event.kind() == ChatStreamEvent::Kind::Error) {
                    handleError(event.text());
                    co_return;
                }
                if (event.kind() == ChatStreamEvent::Kind::Finish) {
                    emit answerFinished();
                    m_transcript->saveCache();
                    co_return;
                }
            }
            // An exception from the next event lands in the catch below.
            co_await ++it;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only through the catch. Once the transcript has been taken over, only a session
    // expiry still matters; handleSessionExpired then removes nothing and gives back no text.
    if (!self || !m_transcript->isCurrent(generation)) {
        // The session may still have expired, but the transcript is someone else's now.
        if (self && failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                if (isSessionExpired(e)) {
                    handleSessionExpired(generation, origin);
                }
            }
        }
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // Handled like the cancelled check above: a "stopped" note unless the old answer was kept.
        if (isCancellation(e)) {
            if (!keepReplaced(origin, savedIndex)) {
                appendStatusNote(QStringLiteral("stopped"), savedIndex);
            }
        } else if (isSessionExpired(e)) {
            handleSessionExpired(generation, origin);
        } else {
            handleError(describeError(e));
        }
    }
}

int AnswerStream::dropReplaced(Origin& origin, int savedIndex) {
    // std::exchange empties the list, so later calls remove nothing. Each id is searched below
    // savedIndex, and every removal lowers savedIndex by one.
    for (const QUuid& id : std::exchange(origin.replaced, {})) {
        const QList<ChatMessage>& messages = m_transcript->messages();
        // Searching only below savedIndex keeps the placeholder and anything after it out of
        // reach.
        for (int i = std::min(savedIndex, static_cast<int>(messages.size())) - 1; i >= 0; --i) {
            if (messages[i].id == id) {
                m_transcript->removeMessage(i);
                --savedIndex;
                break;
            }
        }
    }
    return savedIndex;
}

bool AnswerStream::keepReplaced(const Origin& origin, int savedIndex) {
    // With nothing pending, the placeholder's content is the answer, and false tells the caller to
    // add the note.
    if (origin.replaced.isEmpty()) {
        return false;
    }
    const QList<ChatMessage>& messages = m_transcript->messages();
    // An empty placeholder is removed; one that already holds parts stays.
    if (savedIndex >= 0 && savedIndex < messages.size() && messages[savedIndex].isAssistant() &&
        messages[savedIndex].parts.isEmpty()) {
        m_transcript->removeMessage(savedIndex);
    }
    return true;
}

void AnswerStream::applyEvent(const ChatStreamEvent& event, int savedIndex) {
    using Kind = ChatStreamEvent::Kind;
    switch (event.kind()) {
    case Kind::TextDelta:
        m_transcript->appendText(savedIndex, event.text());
        break;
    case Kind::ToolStart: {
        ToolCall call;
        call.callID = event.id();
        call.name = event.name();
        call.state = ToolState::Running;
        m_transcript->appendPart(savedIndex, MessagePart::makeTool(std::move(call)));
        break;
    }
    case Kind::ToolInput:
    case Kind::ToolOutput:
    case Kind::ToolError: {
        const ToolUpdate what = event.kind() == Kind::ToolInput    ? ToolUpdate::Input
                                : event.kind() == Kind::ToolOutput ? ToolUpdate::Output
                                                                   : ToolUpdate::Error;
        m_transcript->updateToolCall(savedIndex, event.id(), what, event.text());
        break;
    }
    case Kind::AgentProgress:
        setAgentProgress(event.text());
        break;
    case Kind::PromptSuggestion:
        setPromptSuggestion(event.text());
        break;
    // Clearing the progress line is all that happens here; run() does the error handling or
    // signals the finish.
    case Kind::Error:
    case Kind::Finish:
        setAgentProgress(std::nullopt);
        break;
    }
}

void AnswerStream::clearSuggestionAndProgress() {
    setPromptSuggestion(std::nullopt);
    setAgentProgress(std::nullopt);
}

void AnswerStream::handleError(const QString& message) {
    m_transcript->setLastError(ChatErrorState{message});
    const QList<ChatMessage>& messages = m_transcript->messages();
    // Only a placeholder that received nothing is removed; a partial answer stays for a retry.
    if (!messages.isEmpty() && messages.last().isAssistant() && messages.last().parts.isEmpty()) {
        m_transcript->removeMessage(static_cast<int>(messages.size() - 1));
    }
}

void AnswerStream::handleSessionExpired(quint64 generation, const Origin& origin) {
    std::optional<QString> unsentText;
    // If the transcript has been taken over, nothing is removed and no text is given back.
    if (m_transcript->isCurrent(generation)) {
        // Take back exactly what this answer added: after a regenerate or an edit the
        // question and its branches stay.
        for (const QUuid& id : origin.appended) {
            const QList<ChatMessage>& messages = m_transcript->messages();
            for (int i = static_cast<int>(messages.size()) - 1; i >= 0; --i) {
                if (messages[i].id == id) {
                    m_transcript->removeMessage(i);
                    break;
                }
            }
        }
        unsentText = origin.sentText;
    }
    emit sessionExpired(unsentText);
}

QString AnswerStream::openFenceCloser(const QString& text) {
    QChar fenceChar;
    qsizetype fenceLength = 0; // 0: outside a code block
    // An opening fence records its character and length. A closing fence needs the same character,
    // a run at least as long, and nothing but spaces after it. For example, "```cpp\nint x"
    // returns "```", and "````\n```" stays open and returns "````".
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == QLatin1Char(' ')) {
            ++indent;
        }
        // Four spaces make an indented code line, never a fence.
        if (indent > 3 || indent == line.size()) {
            continue;
        }
        const QStringView rest = line.mid(indent);
        const QChar c = rest[0];
        if (c != QLatin1Char('`') && c != QLatin1Char('~')) {
            continue;
        }
        qsizetype run = 0;
        while (run < rest.size() && rest[run] == c) {
            ++run;
        }
        // Fewer than three backticks or tildes is not a fence.
        if (run < 3) {
            continue;
        }
        const QStringView after = rest.mid(run);
        if (fenceLength == 0) {
            // A backtick fence's info string cannot hold a backtick (that is inline code).
            if (c == QLatin1Char('`') && after.contains(QLatin1Char('`'))) {
                continue;
            }
            fenceChar = c;
            fenceLength = run;
        } else if (c == fenceChar && run >= fenceLength && after.trimmed().isEmpty()) {
            fenceLength = 0;
        }
    }
    return fenceLength == 0 ? QString() : QString(fenceLength, fenceChar);
}

void AnswerStream::appendStatusNote(const QString& word, int savedIndex) {
    if (savedIndex < 0 || savedIndex >= m_transcript->messages().size()) {
        return;
    }
    ChatMessage message = m_transcript->messages()[savedIndex];
    // An italic word in its own paragraph, for example "\n\n_stopped_".
    const QString note = QStringLiteral("\n\n_") + word + QStringLiteral("_");
    if (!message.parts.isEmpty() && message.parts.last().isText()) {
        QString& text = message.parts.last().text;
        // Cut off inside a code block, the note would become code (and be copied with it).
        const QString closer = openFenceCloser(text);
        if (!closer.isEmpty()) {
            // The closing fence must start its own line.
            if (!text.endsWith(QLatin1Char('\n'))) {
                text += QLatin1Char('\n');
            }
            text += closer;
        }
        text += note;
    } else {
        // If the answer has no parts or ends in a non-text part such as a tool call, the note
        // becomes its own text part, trimmed to "_stopped_".
        message.parts.append(MessagePart::makeText(note.trimmed()));
    }
    m_transcript->writeMessage(savedIndex, std::move(message));
}

// ---------------------------------------------------------------- setters

void AnswerStream::setIsStreaming(bool value) {
    // Each setter emits only on a real change, so repeated calls send no redundant notifications.
    if (m_isStreaming == value) {
        return;
    }
    m_isStreaming = value;
    emit isStreamingChanged();
}

void AnswerStream::setAgentProgress(std::optional<QString> value) {
    if (m_agentProgress == value) {
        return;
    }
    m_agentProgress = std::move(value);
    emit agentProgressChanged();
}

void AnswerStream::setPromptSuggestion(std::optional<QString> value) {
    if (m_promptSuggestion == value) {
        return;
    }
    m_promptSuggestion = std::move(value);
    emit promptSuggestionChanged();
}

void AnswerStream::setStreamTask(std::optional<CancelToken> value) {
    if (m_streamTask == value) {
        return;
    }
    m_streamTask = std::move(value);
    emit streamTaskChanged();
}

} // namespace quelm
