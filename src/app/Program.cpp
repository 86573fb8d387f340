#include "app/Program.h"

#include "agentsettings/integrations/IntegrationsView.h"
#include "agentsettings/marketplace/MarketplaceCatalogView.h"
#include "agentsettings/quelmsettings/QuelmSettingsHomeView.h"
#include "admin/AdminOverviewView.h"
#include "appstate/AppState.h"
#include "appstate/SessionWorkflows.h"
#include "chat/ChatView.h"
#include "chat/QuickAskView.h"
#include "conversation/CacheQueue.h"
#include "service/APIClient.h"
#include "stores/workspace/ProfileStore.h"
#include "ui/NavigationStack.h"
#include "workspace/home/WorkspaceHomeView.h"
#include "workspace/profile/ProfileView.h"

#include <QStandardPaths>

namespace quelm {

Program::Program(QWidget* frame)
    // Media requests of rendered answers carry the current access token; reading it at request
    // time means a refreshed token is used at once and no view ever holds one.
    : m_media([this]() -> std::optional<QString> {
        return m_app ? m_app->state().api()->accessToken() : std::nullopt;
    })
    , m_colourEmoji(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/fonts")) {
    registerScreens();
    m_app = std::make_unique<QuelmApp>(m_screens, std::make_unique<AppState>(std::make_shared<CacheQueue>()));
    m_app->setMainFrame(frame);
    m_app->setColourEmoji(&m_colourEmoji);
}

Program::~Program() {
    // Reset, not left to the member's destructor: the token provider must see no application
    // while the windows are torn down.
    m_app.reset();
}

void Program::registerScreens() {
    m_screens.add(AppState::Section::Chat, [chat = m_chat](AppState& state, QWidget* parent) {
        return new ChatView(state, *state.session(), state.quelmSettings(), chat, parent);
    });
    m_screens.add(AppState::Section::Profile, [](AppState& state, QWidget* parent) {
        return new ProfileView(state.profile(), *state.workflows(), parent);
    });
    // The workspace screens push their members, audit and manage screens onto this stack.
    m_screens.add(AppState::Section::Workspace, [](AppState& state, QWidget* parent) {
        return new NavigationStack(
            new WorkspaceHomeView(state.profile(), state.workspace(), *state.workflows()), parent);
    });
    m_screens.add(AppState::Section::QuelmSettings, [](AppState& state, QWidget* parent) {
        return new QuelmSettingsHomeView(state.quelmSettings(), *state.session(),
                                         QuelmSettingsHomeView::Tab::agent, parent);
    });
    m_screens.add(AppState::Section::Integrations,
                  [](AppState& state, QWidget* parent) { return new IntegrationsView(state.quelmSettings(), parent); });
    m_screens.add(AppState::Section::Marketplace,
                  [](AppState& state, QWidget* parent) { return new MarketplaceCatalogView(state.marketplace(), parent); });
    m_screens.add(
        AppState::Section::Admin,
        // The overview's links push the users, workspaces and catalogue screens onto this stack.
        [](AppState& state, QWidget* parent) {
            return new NavigationStack(new AdminOverviewView(state.admin()), parent);
        },
        [](const AppState& state) { return AdminOverviewView::isOffered(*state.profile()); });
    m_screens.setQuickAsk([chat = m_chat](AppState& state, std::function<void()> onDismiss,
                                          std::function<void()> onOpenInMainWindow, QWidget* parent) {
        auto* view = new QuickAskView(state, *state.session(), chat, parent);
        QObject::connect(view, &QuickAskView::dismissRequested, view, std::move(onDismiss));
        QObject::connect(view, &QuickAskView::openInMainWindowRequested, view, std::move(onOpenInMainWindow));
        return view;
    });
}

} // namespace quelm
