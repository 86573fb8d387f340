#include "appstate/SessionWorkflows.h"

#include "appstate/AppState.h"
#include "appstate/ConversationList.h"
#include "core/Tasks.h"
#include "core/errors/Error.h"
#include "service/APIClient.h"
#include "stores/workspace/ProfileStore.h"
#include "stores/workspace/WorkspaceEndpoints.h"
#include "stores/workspace/WorkspaceStore.h"

#include <QPointer>

namespace quelm {

SessionWorkflows::SessionWorkflows(AppState& state)
    : SessionActions(&state)
    , m_state(state) {}

void SessionWorkflows::startSwitchWorkspace(const QString& workspaceId) {
    startTask(this, [this, workspaceId] { return switchWorkspace(workspaceId); });
}

void SessionWorkflows::startDeleteWorkspace(const QString& slug) {
    startTask(this, [this, slug] { return deleteWorkspace(slug); });
}

void SessionWorkflows::startSignOut() {
    m_state.session()->startSignOut();
}

QCoro::Task<void> SessionWorkflows::switchWorkspace(QString workspaceId) {
    QPointer<SessionWorkflows> self(this);
    std::optional<Me> me;
    std::optional<QString> failure;
    try {
        me = co_await m_state.api()->switchWorkspace(workspaceId);
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!self) {
        co_return;
    }
    if (me) {
        startAfresh(*me);
        co_await m_state.profile()->load();
        if (!self) {
            co_return;
        }
    }
    emit workspaceSwitchFinished(workspaceId, failure);
}

QCoro::Task<void> SessionWorkflows::deleteWorkspace(QString slug) {
    QPointer<SessionWorkflows> self(this);
    WorkspaceStore* workspace = m_state.workspace();
    workspace->setActionError(std::nullopt);
    try {
        co_await WorkspaceEndpoints::deleteWorkspace(m_state.api(), slug);
    } catch (const std::exception& e) {
        if (self) {
            workspace->setActionError(describeError(e));
            emit workspaceDeleteFinished(slug);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The service moves the user out of a deleted workspace: take the new identity, which
    // empties every store and reloads the conversations of wherever the user now is.
    try {
        const Me me = co_await m_state.api()->fetchMe();
        if (self) {
            startAfresh(me);
        }
    } catch (const std::exception&) {
        // The profile below still tells where the user is; only the identity is stale.
        if (self) {
            workspace->reset();
        }
    }
    if (!self) {
        co_return;
    }
    co_await m_state.profile()->load();
    if (self) {
        m_state.setSelectedSection(AppState::Section::Profile);
        emit workspaceDeleteFinished(slug);
    }
}

void SessionWorkflows::startAfresh(const Me& me) {
    m_state.session()->setLoggedIn(me);
    m_state.conversationList()->beginAccount();
    m_state.resetStores();
    m_state.newConversation();
    m_state.startLoadConversations();
}

} // namespace quelm
