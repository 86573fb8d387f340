#pragma once

#include "service/records/Me.h"
#include "session/SessionActions.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quelm {

class AppState;

// The steps that move the signed-in user to another workspace or out of the session: switch,
// delete and sign out, each written here once. The state owns it, and it reaches the state's
// parts through their owner, since each step runs across the session, the conversation list,
// the open conversation and the stores at once.
class SessionWorkflows : public SessionActions {
    Q_OBJECT
public:
    explicit SessionWorkflows(AppState& state);

    void startSwitchWorkspace(const QString& workspaceId) override;
    void startDeleteWorkspace(const QString& slug) override;
    void startSignOut() override;

private:
    QCoro::Task<void> switchWorkspace(QString workspaceId);
    QCoro::Task<void> deleteWorkspace(QString slug);
    // The service moved the user (another workspace, or out of a deleted one): the session
    // takes the new identity, and the conversations, the open chat and every store start
    // from scratch there.
    void startAfresh(const Me& me);

    AppState& m_state;
};

} // namespace quelm
