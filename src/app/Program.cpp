#include "app/Program.h"

#include "appstate/AppState.h"
#include "chat/ChatView.h"
#include "chat/QuickAskView.h"
#include "conversation/CacheQueue.h"
#include "service/APIClient.h"

namespace quelm {

Program::Program()
    // Media requests of rendered answers carry the current access token; reading it at request
    // time means a refreshed token is used at once and no view ever holds one.
    : m_media([this]() -> std::optional<QString> {
        return m_app ? m_app->state().api()->accessToken() : std::nullopt;
    }) {
    registerScreens();
    m_app = std::make_unique<QuelmApp>(m_screens, std::make_unique<AppState>(std::make_shared<CacheQueue>()));
}

Program::~Program() {
    // Reset, not left to the member's destructor: the token provider must see no application
    // while the windows are torn down.
    m_app.reset();
}

void Program::registerScreens() {
    m_screens.add(AppState::Section::Chat, [chat = m_chat](AppState& state, QWidget* parent) {
        return new ChatView(state, chat, parent);
    });
    m_screens.setQuickAsk([chat = m_chat](AppState& state, std::function<void()> onDismiss,
                                          std::function<void()> onOpenInMainWindow, QWidget* parent) {
        return new QuickAskView(state, chat, std::move(onDismiss), std::move(onOpenInMainWindow), parent);
    });
}

} // namespace quelm
