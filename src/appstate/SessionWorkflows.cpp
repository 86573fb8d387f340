/*
 * Carries out the workspace switch, the workspace deletion and sign-out across the session, the
 * conversation list, the open conversation and the stores. Switch and delete start as tasks, await
 * the service, and when it hands back a new identity, startAfresh gives that identity to the
 * session and calls leaveIdentity(Workspace); after that the profile is loaded again and the
 * outcome is signalled. leaveIdentity is where per-identity state is dropped, and how much it
 * drops depends on the kind of change. Each coroutine checks its QPointer after every await.
 */
#include "appstate/SessionWorkflows.h"

#include "appstate/AnswerStream.h"
#include "appstate/ConversationList.h"
#include "appstate/SessionController.h"
#include "appstate/Transcript.h"
#include "core/Tasks.h"
#include "core/errors/Error.h"
#include "service/APIClient.h"
#include "stores/admin/AdminStore.h"
#include "stores/agentsettings/MarketplaceStore.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "stores/workspace/ProfileStore.h"
#include "stores/workspace/WorkspaceEndpoints.h"
#include "stores/workspace/WorkspaceStore.h"

#include <QPointer>

namespace quelm {

SessionWorkflows::SessionWorkflows(Parts parts, QObject* parent)
    : SessionActions(parent)
    , m_parts(parts) {}

void SessionWorkflows::startSwitchWorkspace(const QString& workspaceId) {
    startTask(this, [this, workspaceId] { return switchWorkspace(workspaceId); });
}

void SessionWorkflows::startDeleteWorkspace(const QString& slug) {
    startTask(this, [this, slug] { return deleteWorkspace(slug); });
}

void SessionWorkflows::startSignOut() {
    m_parts.session.startSignOut();
}

QCoro::Task<void> SessionWorkflows::switchWorkspace(QString workspaceId) {
    QPointer<SessionWorkflows> self(this);
    std::optional<Me> me;
    std::optional<QString> failure;
    try {
        // On failure me stays absent and only the finished signal, carrying the error text,
        // follows.
        me = co_await m_parts.api.switchWorkspace(workspaceId);
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!self) {
        co_return;
    }
    if (me) {
        startAfresh(*me);
        // Loaded after startAfresh, because leaveIdentity resets the profile store.
        co_await m_parts.profile.load();
        if (!self) {
            co_return;
        }
    }
    emit workspaceSwitchFinished(workspaceId, failure);
}

QCoro::Task<void> SessionWorkflows::deleteWorkspace(QString slug) {
    QPointer<SessionWorkflows> self(this);
    WorkspaceStore& workspace = m_parts.workspace;
    // The error of an earlier attempt goes before this one starts.
    workspace.setActionError(std::nullopt);
    try {
        co_await WorkspaceEndpoints::deleteWorkspace(&m_parts.api, slug);
    } catch (const std::exception& e) {
        // A failed deletion emits only workspaceDeleteFinished, never deletedWorkspaceLeft.
        if (self) {
            workspace.setActionError(describeError(e));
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
        const Me me = co_await m_parts.api.fetchMe();
        if (self) {
            startAfresh(me);
        }
    } catch (const std::exception&) {
        // The profile below still tells where the user is; only the identity is stale.
        if (self) {
            // Without a fresh identity the session keeps the old one and the conversation list is
            // not reloaded; only the workspace store is emptied.
            workspace.reset();
        }
    }
    if (!self) {
        co_return;
    }
    co_await m_parts.profile.load();
    if (self) {
        emit deletedWorkspaceLeft();
        emit workspaceDeleteFinished(slug);
    }
}

void SessionWorkflows::startAfresh(const Me& me) {
    m_parts.session.setLoggedIn(me);
    leaveIdentity(IdentityChange::Workspace);
}

void SessionWorkflows::leaveIdentity(IdentityChange change) {
    // Comes first, so a list load started under the old identity has its answer dropped before the
    // list is cleared or reloaded.
    m_parts.list.beginAccount();
    if (change == IdentityChange::AnotherUser) {
        // Another user: the transcript is left for the sign-in to judge, and only the suggestion,
        // the progress and the list go.
        m_parts.stream.clearSuggestionAndProgress();
        m_parts.list.clear();
    } else {
        // A conversation belongs to its workspace and its user.
        m_parts.stream.stop();
        m_parts.transcript.clear();
        m_parts.transcript.setLastError(std::nullopt);
        // Only a sign-out also drops the transcript's owner; after a workspace change the same
        // user still owns it.
        if (change == IdentityChange::SignedOut) {
            m_parts.stream.clearSuggestionAndProgress();
            m_parts.transcript.forgetOwner();
        }
    }
    m_parts.quelmSettings.reset();
    m_parts.marketplace.reset();
    m_parts.workspace.reset();
    m_parts.admin.reset();
    m_parts.profile.reset();
    if (change == IdentityChange::Workspace) {
        // Only a workspace change reloads the list at once; the task captures the list, not this
        // object.
        startTask(this, [list = &m_parts.list] { return list->load(); });
    } else {
        // Whether this user may open the administration console is asked again.
        m_parts.profile.clearSuperAdmin();
    }
}

} // namespace quelm
