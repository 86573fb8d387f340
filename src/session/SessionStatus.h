#pragma once

#include "service/records/Workspace.h"
#include "session/AuthStatus.h"

#include <QObject>

#include <optional>

namespace quelm {

// Who is signed in, for screens that only follow it: what they show or offer depends on the
// user, the current workspace and the user's role in it.
class SessionStatus : public QObject {
    Q_OBJECT
public:
    using AuthStatus = quelm::AuthStatus;

    virtual const AuthStatus& authStatus() const = 0;
    virtual std::optional<Workspace> currentWorkspace() const = 0;
    virtual bool isAdmin() const = 0;

signals:
    // After every write of the status, also of an equal one.
    void authStatusChanged();

protected:
    explicit SessionStatus(QObject* parent = nullptr)
        : QObject(parent) {}
};

} // namespace quelm
