#pragma once

#include "service/records/Me.h"
#include "session/SessionActions.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quelm {

class APIClient;
class AdminStore;
class AnswerStream;
class ConversationList;
class MarketplaceStore;
class ProfileStore;
class QuelmSettingsStore;
class SessionController;
class Transcript;
class WorkspaceStore;

// The steps that move the signed-in user to another workspace or out of the session: switch,
// delete and sign out, each written here once, and what every change of identity leaves
// behind. The state owns it and hands it the parts each step runs across: the session, the
// conversation list, the open conversation and the stores.
class SessionWorkflows : public SessionActions {
    Q_OBJECT
public:
    struct Parts {
        SessionController& session;
        APIClient& api;
        ConversationList& list;
        Transcript& transcript;
        AnswerStream& stream;
        QuelmSettingsStore& quelmSettings;
        MarketplaceStore& marketplace;
        WorkspaceStore& workspace;
        AdminStore& admin;
        ProfileStore& profile;
    };

    // How the identity the state holds data for changed.
    enum class IdentityChange {
        // The service moved the same user (another workspace, or out of a deleted one).
        Workspace,
        // Someone else signed in than the last sign-in of this process.
        AnotherUser,
        SignedOut,
    };

    SessionWorkflows(Parts parts, QObject* parent);

    void startSwitchWorkspace(const QString& workspaceId) override;
    void startDeleteWorkspace(const QString& slug) override;
    void startSignOut() override;

    // What belonged to the identity that is gone goes: the conversation list's account and every
    // store. The open chat too, unless another user signed in: whose it is, the sign-in then
    // decides (Transcript::adoptUser). The same user elsewhere loads the conversations there.
    void leaveIdentity(IdentityChange change);

signals:
    // The user is out of the workspace they deleted and their profile is loaded: it shows.
    void deletedWorkspaceLeft();

private:
    QCoro::Task<void> switchWorkspace(QString workspaceId);
    QCoro::Task<void> deleteWorkspace(QString slug);
    // The service moved the user: the session takes the new identity, and the conversations,
    // the open chat and every store start from scratch there.
    void startAfresh(const Me& me);

    Parts m_parts;
};

} // namespace quelm
