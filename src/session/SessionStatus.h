#pragma once

#include "session/AuthStatus.h"
#include "service/records/Workspace.h"

#include <QMetaObject>

#include <functional>
#include <optional>

class QObject;

namespace quelm {

// Who is signed in, for screens that only follow it: what they show or offer depends on the
// user, the current workspace and the user's role in it.
class SessionStatus {
public:
    using AuthStatus = quelm::AuthStatus;

    virtual const AuthStatus& authStatus() const = 0;
    virtual std::optional<Workspace> currentWorkspace() const = 0;
    virtual bool isAdmin() const = 0;
    // Calls `changed` after every write of the status, until `context` is destroyed.
    virtual QMetaObject::Connection followAuthStatus(QObject* context, std::function<void()> changed) const = 0;

protected:
    ~SessionStatus() = default;
};

} // namespace quelm
