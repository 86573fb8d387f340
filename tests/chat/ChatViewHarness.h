#pragma once

// Shared by the chat screen's widget tests: a signed-in AppState over the in-process
// development service, a ChatView on it, animations off and private user settings.

#include "support/AppStateHarness.h"

#include "chat/AssistantMessageRow.h"
#include "chat/ChatView.h"
#include "chat/UserMessageRow.h"
#include "support/TestChatServices.h"
#include "ui/Motion.h"
#include "service/SettingsFile.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace quelm::test {

// The built row of message `index` if it is a question, or an answer.
inline UserMessageRow* questionAt(const ChatView& view, int index) {
    return qobject_cast<UserMessageRow*>(view.rowAt(index));
}
inline AssistantMessageRow* answerAt(const ChatView& view, int index) {
    return qobject_cast<AssistantMessageRow*>(view.rowAt(index));
}

// A stored conversation of `count` messages at the service: questions, and answers that mix
// prose, lists, code blocks and tool calls.
inline void addLongConversation(const QString& id, int count) {
    QJsonArray messages;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        if (i % 2 == 0) {
            messages.append(QJsonObject{
                {"id", "u" + n},
                {"role", "user"},
                {"parts", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Question " + n + "?"}}}}});
            continue;
        }
        QJsonArray parts;
        parts.append(QJsonObject{
            {"type", "text"}, {"text", "Answer " + n + " with **bold** text and a list:\n\n- one\n- two\n"}});
        if (i % 3 == 0) {
            parts.append(QJsonObject{{"type", "dynamic-tool"},
                                     {"toolName", "search"},
                                     {"toolCallId", "call" + n},
                                     {"input", QJsonObject{{"q", n}}},
                                     {"output", "found " + n}});
        }
        if (i % 5 == 0) {
            parts.append(
                QJsonObject{{"type", "text"}, {"text", "```cpp\nint x = " + n + ";\nreturn x;\n```"}});
        }
        messages.append(QJsonObject{{"id", "a" + n}, {"role", "assistant"}, {"parts", parts}});
    }
    devService().withState([&](dev::DevState& state) {
        dev::DevConversation conversation;
        conversation.id = id;
        conversation.title = QStringLiteral("A long conversation");
        conversation.createdAt = QStringLiteral("2025-03-01T10:00:00Z");
        conversation.messages = messages;
        state.conversations.insert(state.conversations.begin(), conversation);
        return 0;
    });
}

class ChatViewFixture {
public:
    ChatViewFixture() {
        Motion::setScale(0);
        static QTemporaryDir settingsDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, settingsDir.path());
        resetService();
        session = std::make_unique<Session>();
        state = session->makeState();
        bootstrapSignedIn(*session, *state);
        devService().clearLog();
        chat = std::make_unique<TestChatServices>();
        view = std::make_unique<ChatView>(*state, *state->session(), state->quelmSettings(), chat->services);
        view->resize(900, 700);
        view->show();
        QApplication::setActiveWindow(view.get());
        (void)QTest::qWaitForWindowExposed(view.get());
    }

    ~ChatViewFixture() {
        if (state && state->isStreaming()) {
            if (auto task = state->streamTask()) {
                task->cancel();
            }
            (void)QTest::qWaitFor([this] { return !state->isStreaming(); }, 5000);
        }
        view.reset();
        chat.reset();
        state.reset();
        session.reset();
    }

    // Sends a draft through the state and waits for the whole answer.
    void sendAndWait(const QString& text, std::initializer_list<QJsonObject> frames) {
        scriptAnswer(frames);
        state->setInputDraft(text);
        runTask(state->send());
        settle();
    }

    // Lets posted layout work and queued tasks run.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<Session> session;
    std::unique_ptr<AppState> state;
    // Built after the settings path is set; outlives the view.
    std::unique_ptr<TestChatServices> chat;
    std::unique_ptr<ChatView> view;
};

} // namespace quelm::test
