#pragma once

// Shared by the chat screen's widget tests: a signed-in AppState over the in-process
// development service, a ChatView on it, animations off and private user settings.

#include "conversation/AppStateHarness.h"

#include "chat/ChatView.h"
#include "ui/Motion.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace quelm::test {

class ChatViewFixture {
public:
    ChatViewFixture() {
        Motion::setScale(0);
        static QTemporaryDir settingsDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        resetService();
        session = std::make_unique<Session>();
        state = session->makeState();
        bootstrapSignedIn(*session, *state);
        devService().clearLog();
        view = std::make_unique<ChatView>(*state);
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
    std::unique_ptr<ChatView> view;
};

} // namespace quelm::test
