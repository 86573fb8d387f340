#pragma once

#include "chat/ChatView.h"
#include "shell/ScreenRegistry.h"
#include "support/TestChatServices.h"

namespace quelm::test {

// The screen registry as the program fills it, for tests that build the shell: the real chat
// screen over services of the test's own. Build it after the test's settings path is set.
class TestScreens {
public:
    TestScreens() {
        registry.add(AppState::Section::Chat, [this](AppState& state, QWidget* parent) {
            return new ChatView(state, *state.session(), state.quelmSettings(), chat.services, parent);
        });
    }
    TestScreens(const TestScreens&) = delete;
    TestScreens& operator=(const TestScreens&) = delete;

    TestChatServices chat;
    ScreenRegistry registry;
};

} // namespace quelm::test
