/*
 * Holds a workspace's detail, members, invitations and audit log in maps keyed by slug, and runs
 * the loads and member actions that fill and change them. load and loadAudit go through runLoad.
 * loadMembers runs its own beginLoad/failLoad/endLoad sequence so that it can start two requests
 * together, and it writes only while its ticket is current. Actions go through runMemberAction,
 * which sends the change under an action ticket and, once the service accepts it, reloads members
 * and invitations. reset starts a new ticket generation and empties every map, emitting each
 * change signal.
 */
#include "stores/workspace/WorkspaceStore.h"

#include "core/RunInBackground.h"
#include "service/APIClient.h"
#include "stores/workspace/WorkspaceEndpoints.h"

#include <QPointer>
#include <QStringList>

#include <exception>
#include <memory>
#include <utility>

namespace quelm {

namespace {

// Gives a copy of the value held for slug, or nullopt when nothing was loaded under it.
template <typename T> std::optional<T> held(const QHash<QString, T>& values, const QString& slug) {
    const auto it = values.constFind(slug);
    return it == values.constEnd() ? std::nullopt : std::optional<T>(*it);
}

// A workspace's list of a hundred thousand people takes several frames to free: the one a
// reload replaces goes on a worker.
template <typename T> void letGoInBackground(QList<T> list) {
    constexpr qsizetype kFreedInBackground = 1000;
    // Strictly greater: a list of 1000 is freed here on return, while 1001 goes to
    // freeInBackground.
    if (list.size() > kFreedInBackground) {
        freeInBackground(std::move(list));
    }
}

using FailedInvites = QList<CreateInviteResult::Failed>;

// Sends the invitation and keeps the addresses the service's answer says it could not invite.
QCoro::Task<void> createInviteNotingFailures(APIClient* api, QString slug, CreateInviteRequest request,
                                             std::shared_ptr<FailedInvites> failed) {
    // The shared_ptr lets invite() read the failures after runMemberAction, which only returns a
    // bool.
    CreateInviteResult result = co_await WorkspaceEndpoints::createInvite(api, slug, request);
    *failed = std::move(result.failed);
}

QString failureText(const FailedInvites& failed) {
    QStringList parts;
    for (const CreateInviteResult::Failed& f : failed) {
        // One line per address, e.g. "Could not invite a@x: full", or "Could not invite a@x" when
        // the reason is empty.
        parts << (f.reason.isEmpty() ? WorkspaceStore::tr("Could not invite %1").arg(f.email)
                                     : WorkspaceStore::tr("Could not invite %1: %2").arg(f.email, f.reason));
    }
    return parts.join(QLatin1Char('\n'));
}

} // namespace

WorkspaceStore::WorkspaceStore(APIClient* api, QObject* parent)
    : ActionStore(parent)
    , m_api(api) {}

std::optional<WorkspaceDetail> WorkspaceStore::detail(const QString& slug) const {
    return held(m_detail, slug);
}

std::optional<QList<WorkspaceMember>> WorkspaceStore::members(const QString& slug) const {
    return held(m_members, slug);
}

std::optional<QList<WorkspaceInvite>> WorkspaceStore::invites(const QString& slug) const {
    return held(m_invites, slug);
}

std::optional<QList<AuditRow>> WorkspaceStore::audit(const QString& slug) const {
    return held(m_audit, slug);
}

QCoro::Task<void> WorkspaceStore::load(QString slug, CancelToken cancel) {
    return runLoad(
        [this, slug, cancel] { return api()->get<WorkspaceDetail>(APIClient::workspacePath(slug), cancel); },
        [this, slug](WorkspaceDetail detail) {
            // Stored under the slug this load began with, whichever workspace is shown by the time
            // it answers.
            m_detail.insert(slug, std::move(detail));
            emit detailChanged();
        });
}

QCoro::Task<void> WorkspaceStore::loadMembers(QString slug, CancelToken cancel) {
    // Each exit after this point calls endLoad(t), except the ones taken after the store was
    // destroyed.
    const Ticket t = beginLoad();
    QPointer<WorkspaceStore> self(this);
    // The invitations have a token of their own: a failed members request stops them, and the
    // caller's cancellation stops both.
    CancelToken invitesCancel;
    // Forwards the caller's cancellation into the invitations' own token.
    cancel.onCancel(this, [invitesCancel] { invitesCancel.cancel(); });
    QString path;
    try {
        // An exception from building the path fails the load before any request starts.
        path = APIClient::workspacePath(slug);
    } catch (const std::exception& e) {
        failLoad(t, e);
        endLoad(t);
        co_return;
    }
    // Both requests are in flight before either is awaited.
    QCoro::Task<WorkspaceInvitesResponse> invitesRequest =
        api()->get<WorkspaceInvitesResponse>(path + QStringLiteral("/invites"), invitesCancel);
    // The members request uses the caller's token directly; invitations use the forwarding one.
    QCoro::Task<WorkspaceMembersResponse> membersRequest =
        api()->get<WorkspaceMembersResponse>(path + QStringLiteral("/members"), cancel);

    // Awaits may not sit in a handler: the failure is kept and handled after it.
    std::exception_ptr membersFailure;
    try {
        WorkspaceMembersResponse members = co_await membersRequest;
        // The store may have been destroyed during the await; self turns null and nothing of it is
        // touched.
        if (!self) {
            co_return;
        }
        if (isCurrent(t)) {
            // Swaps the new list in and hands the old one to letGoInBackground. With a stale
            // ticket the answer is dropped.
            letGoInBackground(std::exchange(m_members[slug], std::move(members.members)));
            emit membersChanged();
        }
    } catch (...) {
        membersFailure = std::current_exception();
    }
    if (membersFailure) {
        if (!self) {
            co_return;
        }
        try {
            std::rethrow_exception(membersFailure);
        } catch (const std::exception& e) {
            failLoad(t, e);
        }
        // Stops the invitations request but still awaits it, so it has finished before endLoad
        // runs.
        invitesCancel.cancel();
        try {
            (void)co_await invitesRequest;
        } catch (const std::exception&) {
            // Its outcome no longer matters.
        }
        if (self) {
            endLoad(t);
        }
        co_return;
    }

    // Stays nullopt when the invitations request threw.
    std::optional<QList<WorkspaceInvite>> invites;
    try {
        invites = (co_await invitesRequest).invites;
    } catch (const std::exception&) {
        // Viewers who may not see the invitations get no message about it.
    }
    if (!self) {
        co_return;
    }
    if (isCurrent(t)) {
        if (invites) {
            letGoInBackground(std::exchange(m_invites[slug], std::move(*invites)));
        } else {
            // take removes the entry, so invites(slug) reads absent. The removed list still goes
            // through letGoInBackground.
            letGoInBackground(m_invites.take(slug));
        }
        emit invitesChanged();
    }
    // Runs even when the ticket is no longer current, pairing the beginLoad above.
    endLoad(t);
}

QCoro::Task<void> WorkspaceStore::loadAudit(QString slug, CancelToken cancel) {
    return runLoad(
        [this, slug, cancel] { return WorkspaceEndpoints::fetchAuditLog(api(), slug, kAuditLimit, cancel); },
        [this, slug](QList<AuditRow> entries) {
            m_audit.insert(slug, std::move(entries));
            emit auditChanged();
        });
}

template <typename Change> QCoro::Task<bool> WorkspaceStore::runMemberAction(QString slug, Change change) {
    const Ticket t = beginAction();
    QPointer<WorkspaceStore> self(this);
    // sendChange gives false when the change failed, in which case no reload follows.
    const bool sent = co_await sendChange(t, std::move(change));
    if (!sent) {
        co_return false;
    }
    // true even when the store is gone: the service already took the change.
    if (!self) {
        co_return true;
    }
    // A failed reload is a load failure: the change itself went through.
    co_await loadMembers(slug);
    co_return true;
}

QCoro::Task<bool> WorkspaceStore::invite(QString slug, QString email, QString role) {
    auto failed = std::make_shared<FailedInvites>();
    APIClient* client = api();
    // Captured before the action, so the failure text is set only while this ticket is still
    // current.
    const Ticket t = ticket();
    QPointer<WorkspaceStore> self(this);
    auto change = [client, slug, email, role, failed] {
        return createInviteNotingFailures(client, slug, CreateInviteRequest{email, role}, failed);
    };
    // The reload of members runs inside this call even when the answer lists the address as
    // failed.
    const bool accepted = co_await runMemberAction(slug, change);
    // Not accepted gives false, and accepted with no failures gives true. Only accepted with
    // failures goes on.
    if (!accepted || failed->isEmpty()) {
        co_return accepted;
    }
    // A 2xx answer that lists the address among the failed is no invitation: say so, and keep
    // what the user typed.
    if (self && isCurrent(t)) {
        setActionError(failureText(*failed));
    }
    co_return false;
}

QCoro::Task<bool> WorkspaceStore::revokeInvite(QString slug, QString inviteId) {
    // api() is read when runMemberAction calls the lambda, not when it is built.
    return runMemberAction(
        slug, [this, slug, inviteId] { return WorkspaceEndpoints::revokeInvite(api(), slug, inviteId); });
}

QCoro::Task<bool> WorkspaceStore::setMemberRole(QString slug, QString userId, QString role) {
    return runMemberAction(slug, [this, slug, userId, role] {
        return WorkspaceEndpoints::setMemberRole(api(), slug, userId, role);
    });
}

QCoro::Task<bool> WorkspaceStore::removeMember(QString slug, QString userId) {
    return runMemberAction(
        slug, [this, slug, userId] { return WorkspaceEndpoints::removeMember(api(), slug, userId); });
}

void WorkspaceStore::reset() {
    // Comes before the maps empty; the header keeps isLoading unchanged across this.
    startNewGeneration();
    m_detail.clear();
    // Each map is emptied before its signal, so a screen reading back on the signal gets nullopt.
    emit detailChanged();
    m_members.clear();
    emit membersChanged();
    m_invites.clear();
    emit invitesChanged();
    m_audit.clear();
    emit auditChanged();
    // Last, after every value and its signal.
    clearErrors();
}

} // namespace quelm
